// Speed of one formant fit and of the fit of a 100-frame formant track (a
// glide from AA to IY, its formants measured by the analysis), on one core;
// run it pinned (taskset -c N) for figures to compare.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "tractus/inversion.hpp"
#include "tractus/text_sink.hpp"

namespace tractus::inversion {
namespace {

const std::vector<std::filesystem::path> project_data{TRACTUS_SOURCE_DIR};

std::vector<FormantFrame> glide(int frame_count) {
  const Parameters aa{2.09, 1.98, -0.71, 0.05, 0.77, -0.58, 0.17};
  const Parameters iy{-0.94, -2.10, 2.62, 1.17, 0.51, -1.49, 1.09};
  analysis::Analysis analysis(project_data);
  NullSink discard;
  std::vector<FormantFrame> frames;
  for (int k = 0; k < frame_count; ++k) {
    const double share = 0.5 - 0.5 * std::cos(3.141592653589793 * k / (frame_count - 1));
    // The empty last list zeroes p3cfg, so a value the loop below does not write stays 0.
    analysis::AnalysisInput input{analysis::default_tractcfg, analysis::default_phycons, {}};
    for (int j = 0; j < fitted_parameter_count; ++j)
      input.p3cfg[j] = aa[j] + share * (iy[j] - aa[j]);
    const analysis::AnalysisResult result = analysis.analyse(input, discard, discard);
    // Every shape on the glide must yield at least three formants, since the first three are read
    // by index.
    frames.push_back(
        {0.01 * k, {result.formant_freqs[0], result.formant_freqs[1], result.formant_freqs[2]}});
  }
  return frames;
}

void BM_fit_one_target(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(fit_formants(project_data, {700, 1200, 2600}));
}

void BM_fit_track_of_100_frames(benchmark::State& state) {
  // The track is built before the timed loop, so its own analyses do not count.
  const std::vector<FormantFrame> frames = glide(100);
  int evaluations = 0;
  for (auto _ : state) {
    const TrackFitResult track = fit_track(project_data, frames);
    // Reset on each pass, so the counter shows the analyses of one track fit and not the sum over
    // the three iterations.
    evaluations = 0;
    for (const FitResult& frame : track.frames) evaluations += frame.evaluations;
  }
  state.counters["analyses"] = evaluations;
}

BENCHMARK(BM_fit_one_target)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_fit_track_of_100_frames)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace tractus::inversion

BENCHMARK_MAIN();
