// The copy of a recording, in stages: the analysis of the recording, the
// speaker and its model, the fit of the voiced frames, and the score.
#include <algorithm>
#include <cmath>
#include <limits>
#include <system_error>

#include "copy_score.hpp"
#include "messages.hpp"
#include "speaker_estimate.hpp"
#include "tractus/copy.hpp"
#include "tractus/speakers.hpp"
#include "tractus/speech.hpp"
#include "tractus/synthesis.hpp"
#include "tractus/text_sink.hpp"

namespace tractus::copy {

namespace fs = std::filesystem;

namespace {

using recording::FrameLabel;

// The size fit runs on at most this many of the models, spread over their
// sizes (every 0.04 of the models every 0.02 from the child to the man):
// the parabola through the costs places the size between them.
constexpr std::size_t most_size_models = 5;

// A voiced frame is fitted where its formants are those of a vowel or a
// sonorant: F1-F3 found with bandwidths of resonances (the first two below
// 500 Hz), F1 below a quarter of the formant ceiling (1250 Hz for a man),
// and a voice within 30 dB of the loudest. A frame of weak voicing under
// frication or a burst measures formants of the noise; it takes the
// articulation of the fitted frames around it.
constexpr double fitted_bandwidth_below_hz = 500.0;
constexpr double fitted_f1_share_of_ceiling = 0.25;
constexpr double fitted_range_db = 30.0;

bool fit_worthy(const recording::RecordingFrame& frame, double loudest_voiced_db,
                double ceiling_hz) {
  if (frame.label != FrameLabel::voiced) return false;
  for (int i = 0; i < inversion::fitted_formant_count; ++i) {
    if (!std::isfinite(frame.formants_hz[i])) return false;
  }
  return frame.bandwidths_hz[0] < fitted_bandwidth_below_hz &&
         frame.bandwidths_hz[1] < fitted_bandwidth_below_hz &&
         frame.formants_hz[0] < fitted_f1_share_of_ceiling * ceiling_hz &&
         frame.intensity_db >= loudest_voiced_db - fitted_range_db;
}

void check_settings(const CopySettings& settings) {
  if (settings.sections < 1 || settings.sections > synthesis::max_sections) {
    throw CopyError(messages::sections_out_of_range(settings.sections, synthesis::max_sections));
  }
  if (settings.size_vowels < 1 || settings.size_vowels > 20) {
    throw CopyError(messages::size_vowels_out_of_range(settings.size_vowels));
  }
}

// An analysis made elsewhere than by analyse_recording: its frames rise and
// lie within the recording, so that the score's breakpoints rise too.
void check_frames(const recording::RecordingAnalysis& analysis) {
  double before = 0.0;
  for (const recording::RecordingFrame& frame : analysis.frames) {
    if (!(frame.time_s > before && frame.time_s < analysis.duration_s)) {
      throw CopyError(messages::frames_out_of_order);
    }
    before = frame.time_s;
  }
}

// The model the copy fits with, and the speaker whose voice it speaks with.
struct ChosenSpeaker {
  utterance::SpeakerModel voice;
  inversion::SizedModel model;
  double size = 1.0;
};

ChosenSpeaker named_speaker(SpeakerChoice choice, const std::vector<fs::path>& data_folders) {
  ChosenSpeaker chosen;
  chosen.voice = utterance::find_speaker(speaker_choice_name(choice), data_folders);
  chosen.model = {chosen.voice.size, chosen.voice.data_folders};
  chosen.size = chosen.voice.size;
  return chosen;
}

// The talker's size by the size fit of the recording's vowels, the nearest
// model, and the speaker of that size and F0.
ChosenSpeaker found_speaker(const recording::RecordingAnalysis& analysis,
                            const std::vector<fs::path>& data_folders, const CopySettings& settings,
                            std::vector<std::string>& warnings) {
  std::vector<inversion::SizedModel> models = find_size_models(data_folders);
  if (models.empty()) {
    // Without the models of every size, the speakers' own.
    for (const SpeakerChoice choice :
         {SpeakerChoice::child, SpeakerChoice::female, SpeakerChoice::male}) {
      const utterance::SpeakerModel speaker =
          utterance::find_speaker(speaker_choice_name(choice), data_folders);
      models.push_back({speaker.size, speaker.data_folders});
    }
    std::sort(models.begin(), models.end(),
              [](const auto& a, const auto& b) { return a.size < b.size; });
  }
  const std::vector<inversion::VowelFormants> vowels =
      representative_vowels(analysis, settings.size_vowels);
  if (vowels.empty()) throw CopyError(messages::nothing_voiced);
  const std::vector<inversion::SizedModel> tried = spread_models(models, most_size_models);
  // The median of the vowels' costs: a group of frames whose formants were
  // tracked wrong (F1 740, F2 2290, F3 3080 Hz in a man's "something") is
  // fitted by the smallest model alone and must not pull the size there.
  const inversion::SizeFitResult fit = inversion::fit_speaker_size(
      tried, vowels, settings.size_fit, settings.threads, inversion::VowelCostTotal::median);
  if (fit.size <= tried.front().size) warnings.push_back(messages::smaller_than_models(fit.size));
  if (fit.size >= tried.back().size) warnings.push_back(messages::larger_than_models(fit.size));

  ChosenSpeaker chosen;
  chosen.size = fit.size;
  chosen.model = *std::min_element(models.begin(), models.end(), [&](const auto& a, const auto& b) {
    return std::abs(a.size - fit.size) < std::abs(b.size - fit.size);
  });
  const std::optional<SpeakerChoice> speaker =
      speaker_choice(speaker_of(median_f0(analysis), fit.size));
  chosen.voice = utterance::find_speaker(speaker_choice_name(*speaker), data_folders);
  return chosen;
}

}  // namespace

inversion::TrackFitSettings CopySettings::default_fit() {
  inversion::TrackFitSettings fit;
  fit.first_frame.start_count = 2;
  fit.first_frame.max_evaluations = 300;
  fit.frame_evaluations = 30;
  fit.refinement_passes = 1;
  fit.refinement_evaluations = 25;
  fit.jump_evaluations = 80;
  return fit;
}

inversion::FitSettings CopySettings::default_size_fit() {
  inversion::FitSettings fit;
  fit.start_count = 2;
  fit.max_evaluations = 200;
  return fit;
}

const char* speaker_choice_name(SpeakerChoice choice) {
  switch (choice) {
    case SpeakerChoice::male:
      return "male";
    case SpeakerChoice::female:
      return "female";
    case SpeakerChoice::child:
      return "child";
    case SpeakerChoice::automatic:
      break;
  }
  return "auto";
}

std::optional<SpeakerChoice> speaker_choice(std::string_view name) {
  for (const SpeakerChoice choice : {SpeakerChoice::automatic, SpeakerChoice::male,
                                     SpeakerChoice::female, SpeakerChoice::child}) {
    if (name == speaker_choice_name(choice)) return choice;
  }
  return std::nullopt;
}

std::vector<inversion::SizedModel> find_size_models(const std::vector<fs::path>& data_folders) {
  for (const fs::path& folder : data_folders) {
    const fs::path sizes = folder / size_models_folder;
    std::error_code error;
    if (!fs::is_directory(sizes, error)) continue;
    std::vector<inversion::SizedModel> models;
    for (const fs::directory_entry& entry : fs::directory_iterator(sizes, error)) {
      // A speaker file that is no regular file is refused by the reader,
      // not passed over.
      if (!fs::exists(fs::status(entry.path() / utterance::speaker_file, error))) continue;
      models.push_back({utterance::load_speaker({entry.path()}).size, {entry.path()}});
    }
    if (models.empty()) continue;
    std::sort(models.begin(), models.end(),
              [](const auto& a, const auto& b) { return a.size < b.size; });
    return models;
  }
  return {};
}

CopyResult copy_recording(std::span<const float> samples, int rate_hz,
                          const std::vector<fs::path>& data_folders, const CopySettings& settings,
                          const CopyProgressCallback& progress) {
  check_settings(settings);
  const recording::RecordingAnalysis analysis = recording::analyse_recording(
      samples, rate_hz, settings.analysis, [&](const recording::AnalysisProgress& done) {
        if (progress) progress({CopyStage::analysis, done.frames_done, done.total_frames});
      });
  return copy_recording(analysis, data_folders, settings, progress);
}

CopyResult copy_recording(const recording::RecordingAnalysis& analysis,
                          const std::vector<fs::path>& data_folders, const CopySettings& settings,
                          const CopyProgressCallback& progress) {
  check_settings(settings);
  check_frames(analysis);
  const auto report = [&](CopyStage stage, std::size_t done, std::size_t total) {
    if (progress) progress({stage, done, total});
  };
  CopyResult result;
  result.warnings = analysis.warnings;
  result.formant_ceiling_hz = analysis.formant_ceiling_hz;
  result.duration_s = analysis.duration_s;

  // The frames to fit (see fit_worthy).
  double loudest_voiced = -std::numeric_limits<double>::infinity();
  for (const recording::RecordingFrame& frame : analysis.frames) {
    if (frame.label == FrameLabel::voiced)
      loudest_voiced = std::max(loudest_voiced, frame.intensity_db);
  }
  std::vector<inversion::FormantFrame> targets;
  std::vector<std::size_t> fitted_index;
  for (std::size_t k = 0; k < analysis.frames.size(); ++k) {
    const recording::RecordingFrame& frame = analysis.frames[k];
    if (!fit_worthy(frame, loudest_voiced, analysis.formant_ceiling_hz)) continue;
    targets.push_back(
        {frame.time_s, {frame.formants_hz[0], frame.formants_hz[1], frame.formants_hz[2]}});
    fitted_index.push_back(k);
  }
  if (targets.empty()) throw CopyError(messages::nothing_voiced);

  // The speaker and its model.
  report(CopyStage::speaker, 0, 1);
  const ChosenSpeaker chosen =
      settings.speaker == SpeakerChoice::automatic
          ? found_speaker(analysis, data_folders, settings, result.warnings)
          : named_speaker(settings.speaker, data_folders);
  result.speaker = chosen.voice.name;
  result.size = chosen.size;
  result.model_size = chosen.model.size;
  result.model_folders = chosen.model.data_folders;
  report(CopyStage::speaker, 1, 1);

  // The articulation of the voiced frames.
  inversion::TrackFitSettings fit_settings = settings.fit;
  fit_settings.first_frame.speaker_size = chosen.model.size;
  const inversion::TrackFitResult track =
      inversion::fit_track(chosen.model.data_folders, targets, fit_settings,
                           [&](const inversion::TrackFitProgress& done) {
                             report(CopyStage::fit, done.steps_done, done.total_steps);
                           });

  // Every frame, and the score.
  result.frames.resize(analysis.frames.size());
  std::vector<bool> fitted(analysis.frames.size(), false);
  for (std::size_t k = 0; k < analysis.frames.size(); ++k) {
    const recording::RecordingFrame& source = analysis.frames[k];
    CopyFrame& frame = result.frames[k];
    frame.time_s = source.time_s;
    frame.label = source.label;
    frame.f0_hz = source.f0_hz;
    frame.intensity_db = source.intensity_db;
    frame.noise_centroid_hz = source.noise_centroid_hz;
    frame.recording_formants_hz = source.formants_hz;
    frame.copy_formants_hz.fill(std::nan(""));
  }
  std::size_t missed = 0;
  for (std::size_t f = 0; f < fitted_index.size(); ++f) {
    const inversion::FitResult& fit = track.frames[f];
    CopyFrame& frame = result.frames[fitted_index[f]];
    frame.parameters = fit.parameters;
    frame.copy_formants_hz = fit.reached_hz;
    fitted[fitted_index[f]] = true;
    bool far = false;
    for (const double error : fit.relative_error)
      far = far || !(std::abs(error) <= inversion::warned_miss);
    if (far) ++missed;
  }
  if (missed > 0) result.warnings.push_back(messages::frames_missed(missed, fitted_index.size()));
  fill_context(result.frames, fitted);

  report(CopyStage::score, 0, 1);
  const utterance::PhonemeTable table = utterance::PhonemeTable::load(data_folders);
  const double glottal_scale =
      chosen.voice.voice.vocal_fold_length * chosen.voice.voice.vocal_fold_length;
  CopyVoice voice;
  voice.slow_area_cm2 = table.voice("modal").slow_area_cm2 * glottal_scale;
  voice.pulse_area_cm2 = table.voice("modal").pulse_area_cm2 * glottal_scale;
  voice.open_cm2 = table.glottis().open_cm2 * glottal_scale;
  NullSink discard;
  const analysis::AnalysisData model(chosen.model.data_folders, analysis::default_tractcfg,
                                     discard);
  result.score = copy_score(result.frames, analysis.duration_s, model, voice, chosen.model.size,
                            settings.sections);
  report(CopyStage::score, 1, 1);
  return result;
}

}  // namespace tractus::copy
