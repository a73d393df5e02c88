// Speed of one transfer-function evaluation and of one whole analysis.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "model_fixture.hpp"
#include "tractus/presets.hpp"
#include "transfer_function.hpp"
#include "transfer_lanes.hpp"
#include "tube_elements.hpp"

namespace tractus::analysis {
namespace {

namespace fs = std::filesystem;

void setup_uniform_tube(bool nasal_on, AcousticWorkspace& workspace) {
  AcousticConfig config;
  config.nasal_tract = nasal_on ? 1 : 0;
  config.nasal_coupling_area = 0.5f;
  std::array<TubeSection, area_function_size> tube{};
  for (TubeSection& s : tube) s = {5.0f, 17.5f / 17.0f};
  const std::vector<TubeSection> nose{{0.6f, 2.5f}, {1.2f, 2.5f}, {1.8f, 2.5f}, {1.0f, 2.5f}};
  static const RadiationTable no_table;  // the piston load needs none
  setup_acoustics(config, tube, nose, no_table, workspace);
}

template <Arithmetic arithmetic>
void evaluate_uniform_tube(benchmark::State& state, bool nasal_on) {
  AcousticWorkspace workspace;
  setup_uniform_tube(nasal_on, workspace);
  float f = 40.0f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(evaluate_transfer_with<arithmetic>(workspace, f));
    f = f < 5000.0f ? f + 7.5f : 40.0f;
  }
}

// The evaluation of the formant search (quick arithmetic).
void BM_evaluate_transfer_nasal_off(benchmark::State& state) {
  evaluate_uniform_tube<Arithmetic::quick>(state, false);
}
void BM_evaluate_transfer_nasal_on(benchmark::State& state) {
  evaluate_uniform_tube<Arithmetic::quick>(state, true);
}
// The reference form with plain arithmetic, for comparison.
void BM_evaluate_transfer_plain_nasal_off(benchmark::State& state) {
  evaluate_uniform_tube<Arithmetic::plain>(state, false);
}
// The evaluation in lanes, one group of frequencies per iteration; the
// time per frequency is the time shown divided by the lane count.
void BM_transfer_levels_in_lanes(benchmark::State& state) {
  AcousticWorkspace workspace;
  setup_uniform_tube(state.range(0) == 1, workspace);
  std::array<float, transfer_lane_count> freqs{};
  std::array<double, transfer_lane_count> levels{};
  float f = 40.0f;
  for (auto _ : state) {
    for (float& lane : freqs) {
      lane = f;
      f = f < 5000.0f ? f + 7.5f : 40.0f;
    }
    transfer_levels(workspace, freqs, levels);
    benchmark::DoNotOptimize(levels.data());
  }
  state.counters["lanes"] = static_cast<double>(transfer_lane_count);
}
BENCHMARK(BM_evaluate_transfer_nasal_off);
BENCHMARK(BM_evaluate_transfer_nasal_on);
BENCHMARK(BM_evaluate_transfer_plain_nasal_off);
BENCHMARK(BM_transfer_levels_in_lanes)->Arg(0)->Arg(1);

/// One whole call with its files read from disk: the fixture model, a
/// four-section nose, walls on, piston radiation.
void BM_analyse(benchmark::State& state) {
  const fs::path folder = fs::temp_directory_path() / "tractus_analysis_bench";
  fs::create_directories(folder / "data" / "specdata");
  fs::create_directories(folder / "data" / "area");
  std::ofstream(folder / "data/specdata/trelm_spec.dat") << testing::ModelFixture{}.text();
  std::ofstream(folder / "data/area/Nt.are") << "nose 4 2.5 0.6 1.2 1.8 1.0\n";
  Analysis analysis({folder});
  AnalysisInput input;
  input.tractcfg = {1, 1, static_cast<double>(state.range(0)), 0};
  input.phycons = {0.00114, 35000, 1600, 1.5, 300000};
  input.p3cfg = {0.5, -0.5, 0.2, 0, 0.3, 0, 0.1, 0.3};
  NullSink console;
  NullSink process_output;
  std::size_t points = 0;
  for (auto _ : state) {
    const AnalysisResult result = analysis.analyse(input, console, process_output);
    points = result.levels.size();
    benchmark::DoNotOptimize(result.formant_freqs.data());
  }
  state.counters["scan_points"] = static_cast<double>(points);
  fs::remove_all(folder);
}
BENCHMARK(BM_analyse)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

/// One evaluation of the shipped male model, the presets in turn, as the
/// page's core evaluates them in the browser (its Chromium test prints the
/// time of the same evaluations there).
void BM_evaluate_shipped_presets(benchmark::State& state) {
  const std::vector<fs::path> folders{TRACTUS_SOURCE_DIR};
  NullSink process_output;
  const AnalysisData data(folders, default_tractcfg, process_output);
  AnalysisEvaluator evaluator(data);
  const utterance::PresetTable presets = utterance::PresetTable::load(folders);
  std::vector<AnalysisInput> inputs;
  for (const std::string& name : presets.names()) {
    inputs.push_back({default_tractcfg, default_phycons, presets.find(name)});
  }
  AnalysisResult result;
  std::size_t next = 0;
  for (auto _ : state) {
    evaluator.evaluate(inputs[next], result);
    benchmark::DoNotOptimize(result.formant_freqs.data());
    next = (next + 1) % inputs.size();
  }
}
BENCHMARK(BM_evaluate_shipped_presets)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tractus::analysis

BENCHMARK_MAIN();
