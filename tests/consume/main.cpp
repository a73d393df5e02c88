// Uses the installed libraries as another project would: a refused analysis
// call, an analysis, a short fit and a two-row batch against the installed
// data files, an utterance of the installed neutral preset, the analysis of
// a recorded tone and its copy, a data file read by the file policy and a
// device refused by it, and a short synthesis. The data folder is the one
// the installed package names (tractus_DATA_DIR), unless given as
// `consume <folder that holds data/>`;
// exits non-zero when any of them does not behave.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "tractus/analysis.hpp"
#include "tractus/batch.hpp"
#include "tractus/copy.hpp"
#include "tractus/input_file.hpp"
#include "tractus/inversion.hpp"
#include "tractus/presets.hpp"
#include "tractus/recording.hpp"
#include "tractus/synthesis.hpp"
#include "tractus/utterance.hpp"

namespace {

// The neutral articulation and one with the jaw lowered.
constexpr std::array<double, 2 * tractus::batch::row_width> batch_rows{0, 0, 0, 0, 0, 0, 0, 0,
                                                                       1, 0, 0, 0, 0, 0, 0, 0};

bool analysis_fit_and_batch_work(const std::filesystem::path& data_folder) {
  tractus::analysis::Analysis analysis({data_folder});
  tractus::NullSink console;
  tractus::NullSink process_output;
  const tractus::analysis::AnalysisInput neutral{tractus::analysis::default_tractcfg,
                                                 tractus::analysis::default_phycons,
                                                 {0, 0, 0, 0, 0, 0, 0, 0}};
  const tractus::analysis::AnalysisResult result =
      analysis.analyse(neutral, console, process_output);
  if (result.formant_freqs.size() < 3) {
    std::printf("the neutral tract gave %zu formants\n", result.formant_freqs.size());
    return false;
  }
  const tractus::utterance::PresetTable presets =
      tractus::utterance::PresetTable::load({data_folder});
  tractus::analysis::AnalysisInput neutral_preset = neutral;
  neutral_preset.p3cfg = presets.find("neutral");
  const std::vector<tractus::utterance::VowelShape> vowels{
      analysis.analyse(neutral_preset, console, process_output).area_function};
  const tractus::utterance::ScoreMatrices score(tractus::utterance::build_utterance_score(vowels));
  if (!tractus::synthesis::check_input(score.input()).passed) {
    std::puts("the utterance of the neutral preset is not a synthesis input");
    return false;
  }
  // The neutral tract's own formants are reachable, so even a short fit must
  // come close to them and stay within its cap.
  const std::array<double, 3> targets{result.formant_freqs[0], result.formant_freqs[1],
                                      result.formant_freqs[2]};
  tractus::inversion::FitSettings settings;
  settings.start_count = 1;
  settings.max_evaluations = 200;
  const tractus::inversion::FitResult fit =
      tractus::inversion::fit_formants(analysis.data_folders(), targets, settings);
  if (fit.evaluations > settings.max_evaluations) {
    std::printf("the fit ran %d analyses past its cap of %d\n", fit.evaluations,
                settings.max_evaluations);
    return false;
  }
  for (const double error : fit.relative_error) {
    if (!(std::abs(error) < 0.05)) {
      std::printf("the fit of the neutral formants is off by %g\n", error);
      return false;
    }
  }

  // Row 0 of the batch is the neutral analysis above, value for value.
  tractus::batch::AnalysisBatch batch;
  batch.rows = batch_rows;
  batch.data_folders = {data_folder};
  const tractus::batch::AnalysisBatchResult rows =
      tractus::batch::analyse_batch(batch, process_output, 2);
  if (rows.row_count != 2 || rows.formant_counts.size() != 2 || rows.formant_counts[1] < 3) {
    std::printf("the batch gave %zu rows\n", rows.row_count);
    return false;
  }
  if (rows.formant_counts[0] != static_cast<int>(result.formant_freqs.size())) {
    std::printf("the batch found %d neutral formants, the analysis %zu\n", rows.formant_counts[0],
                result.formant_freqs.size());
    return false;
  }
  for (std::size_t k = 0; k < result.formant_freqs.size(); ++k) {
    if (rows.formant_freqs[k] != static_cast<double>(result.formant_freqs[k])) {
      std::printf("batch formant %zu is %g, the analysis gave %g\n", k, rows.formant_freqs[k],
                  static_cast<double>(result.formant_freqs[k]));
      return false;
    }
  }
  return true;
}

// A tone is voiced at its frequency in every frame.
bool recording_analysis_and_copy_work(const std::filesystem::path& data_folder) {
  std::vector<float> tone(3200);
  for (std::size_t n = 0; n < tone.size(); ++n) {
    tone[n] = static_cast<float>(
        0.1 * std::sin(2.0 * 3.141592653589793 * 220.0 * static_cast<double>(n) / 16000.0));
  }
  const tractus::recording::RecordingAnalysis analysis =
      tractus::recording::analyse_recording(tone, 16000);
  const tractus::recording::RecordingFrame& middle = analysis.frames[analysis.frames.size() / 2];
  if (analysis.frames.size() != 20 || middle.label != tractus::recording::FrameLabel::voiced ||
      !(std::abs(middle.f0_hz - 220.0) < 1.0)) {
    std::printf("the tone's analysis gave %zu frames, F0 %g Hz in the middle\n",
                analysis.frames.size(), middle.f0_hz);
    return false;
  }
  // Its copy speaks the male voice frame for frame.
  tractus::copy::CopySettings settings;
  settings.speaker = tractus::copy::SpeakerChoice::male;
  const tractus::copy::CopyResult copy =
      tractus::copy::copy_recording(analysis, {data_folder}, settings);
  if (copy.speaker != "male" || copy.score.area_functions.size() != analysis.frames.size()) {
    std::printf("the copy of the tone has %zu area functions for %zu frames\n",
                copy.score.area_functions.size(), analysis.frames.size());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2) {
    std::puts("usage: consume [folder that holds data/]");
    return 1;
  }
  const std::filesystem::path data_folder = argc == 2 ? argv[1] : TRACTUS_DATA_DIR;
  const std::vector<tractus::ArgumentShape> shapes(3, tractus::ArgumentShape{1, 1, true});
  const tractus::CallCheck analysis_check = tractus::analysis::check_arguments(7, 3, shapes);
  if (analysis_check.passed) {
    std::puts("a call with one-element inputs passed the analysis check");
    return 1;
  }
  try {
    if (!analysis_fit_and_batch_work(data_folder) ||
        !recording_analysis_and_copy_work(data_folder)) {
      return 1;
    }
  } catch (const std::exception& error) {
    std::printf(
        "the analysis, the utterance, the fit, the batch, the recording or the copy failed: %s\n",
        error.what());
    return 1;
  }

  std::string bytes;
  const tractus::files::FileRead model = tractus::files::read_file(
      data_folder / "data" / "presets.json", tractus::files::FileKind::data, bytes);
  const tractus::files::FileRead device =
      tractus::files::read_file("/dev/zero", tractus::files::FileKind::data, bytes);
  if (!model || device.outcome != tractus::files::FileRead::Outcome::refused) {
    std::puts("the file policy did not read the presets or did not refuse a device");
    return 1;
  }

  const double nss = 4;
  const double glottal_track[] = {0, 0.05, 0, 10, 0.05, 1};
  const double timing[] = {0, 1, 1};
  const double areas[] = {3, 3, 3, 3};
  const double dx = 4.0;
  using tractus::synthesis::MatrixView;
  const tractus::synthesis::SynthesisInput input{{&nss, 1, 1},
                                                 {glottal_track, 3, 2},
                                                 {glottal_track, 3, 2},
                                                 {glottal_track, 3, 2},
                                                 {timing, 3, 1},
                                                 {areas, 4, 1},
                                                 {&dx, 1, 1}};
  tractus::synthesis::Synthesiser synthesiser;
  const std::vector<float> signal = synthesiser.synthesise(input);
  if (signal.size() != 101) {
    std::printf("expected 101 samples, got %zu\n", signal.size());
    return 1;
  }
  std::puts("ok");
  return 0;
}
