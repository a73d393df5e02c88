#include "copy_score.hpp"

#include <algorithm>
#include <cmath>

#include "noise_constriction.hpp"
#include "tractus/speech.hpp"
#include "tractus/utterance.hpp"

namespace tractus::copy {

namespace {

using recording::FrameLabel;

// The constriction of a voiceless frame, for the adult male; its area
// scales with the square of the size, its extent with the size. 0.15 cm^2
// is narrow enough for the flow of an open glottis to turn turbulent.
constexpr double constriction_area_cm2 = 0.15;
constexpr double constriction_extent_cm = 1.5;
// Sections from the constriction to where its noise enters.
constexpr int constriction_noise_offset = 1;
// The pulses follow the level of the voice, the speaker's pulse area where
// the voice is as loud as in the loudest tenth of the voiced frames, down to
// three quarters of it in a soft stretch: a copy does not fall silent there,
// and a glottis opened wider than the speaker's would raise F1. Weaker
// pulses than that leave a child's voice too thin for its higher formants:
// at a quarter, Praat read a second resonance near 1 kHz in the copy of our
// own child's sentence and missed its F3 by a fifth.
constexpr double loud_voice_share = 0.9;
constexpr double softest_pulse_share = 0.75;
constexpr double loudest_pulse_share = 1.0;

// The level that `share` of the values lie below.
double quantile(std::vector<double> values, double share) {
  if (values.empty()) return 0.0;
  const auto at =
      values.begin() + static_cast<std::ptrdiff_t>(share * static_cast<double>(values.size() - 1));
  std::nth_element(values.begin(), at, values.end());
  return *at;
}

// The F0 of every frame: the recording's where voiced, in between the
// voiced frames around it elsewhere, so that the synthesis' F0 track does
// not jump where the voice starts again.
std::vector<double> continuous_f0(const std::vector<CopyFrame>& frames) {
  std::vector<double> f0(frames.size(), std::nan(""));
  std::vector<std::size_t> voiced;
  for (std::size_t k = 0; k < frames.size(); ++k) {
    if (frames[k].label == FrameLabel::voiced) voiced.push_back(k);
  }
  for (std::size_t k = 0; k < frames.size(); ++k) {
    const auto after = std::lower_bound(voiced.begin(), voiced.end(), k);
    if (after != voiced.end() && *after == k) {
      f0[k] = frames[k].f0_hz;
    } else if (after == voiced.begin()) {
      f0[k] = frames[*after].f0_hz;
    } else if (after == voiced.end()) {
      f0[k] = frames[*(after - 1)].f0_hz;
    } else {
      const std::size_t a = *(after - 1);
      const std::size_t b = *after;
      const double share = static_cast<double>(k - a) / static_cast<double>(b - a);
      f0[k] = frames[a].f0_hz + share * (frames[b].f0_hz - frames[a].f0_hz);
    }
    f0[k] = std::clamp(f0[k], utterance::lowest_f0_hz, utterance::highest_f0_hz);
  }
  return f0;
}

}  // namespace

void fill_context(std::vector<CopyFrame>& frames, const std::vector<bool>& fitted) {
  std::vector<std::size_t> anchors;
  for (std::size_t k = 0; k < frames.size(); ++k) {
    if (fitted[k]) anchors.push_back(k);
  }
  if (anchors.empty()) return;
  for (std::size_t k = 0; k < frames.size(); ++k) {
    if (fitted[k]) continue;
    const auto after = std::lower_bound(anchors.begin(), anchors.end(), k);
    if (after == anchors.begin()) {
      frames[k].parameters = frames[*after].parameters;
    } else if (after == anchors.end()) {
      frames[k].parameters = frames[*(after - 1)].parameters;
    } else {
      const std::size_t a = *(after - 1);
      const std::size_t b = *after;
      const double share = static_cast<double>(k - a) / static_cast<double>(b - a);
      for (int j = 0; j < inversion::fitted_parameter_count; ++j) {
        frames[k].parameters[j] =
            frames[a].parameters[j] + share * (frames[b].parameters[j] - frames[a].parameters[j]);
      }
    }
  }
}

utterance::Score copy_score(std::vector<CopyFrame>& frames, double duration_s,
                            const analysis::AnalysisData& model, const CopyVoice& voice,
                            double size, int sections) {
  utterance::Score score;
  score.description = "tractus copy";
  score.nss = sections;

  // The articulation of every frame, drawn.
  analysis::AnalysisEvaluator evaluator(model);
  analysis::AnalysisResult drawn;
  analysis::AnalysisInput input{analysis::default_tractcfg, analysis::default_phycons, {}};
  std::vector<std::vector<double>> areas(frames.size());
  std::vector<double> lengths(frames.size());
  double length_sum = 0.0;
  for (std::size_t k = 0; k < frames.size(); ++k) {
    std::copy(frames[k].parameters.begin(), frames[k].parameters.end(), input.p3cfg.begin());
    evaluator.evaluate(input, drawn);
    for (const TubeSection& section : drawn.area_function) lengths[k] += section.length;
    length_sum += lengths[k];
    areas[k] = utterance::equal_length_areas(drawn.area_function, sections);
  }
  // The synthesis has one section length: the mean tract's.
  score.dx = length_sum / static_cast<double>(frames.size()) / sections;
  const double length = score.dx * sections;

  std::vector<double> voiced_levels;
  for (const CopyFrame& frame : frames) {
    if (frame.label == FrameLabel::voiced) voiced_levels.push_back(frame.intensity_db);
  }
  const double loud_level = quantile(voiced_levels, loud_voice_share);
  const std::vector<double> f0 = continuous_f0(frames);

  for (std::size_t k = 0; k < frames.size(); ++k) {
    CopyFrame& frame = frames[k];
    utterance::AreaBreakpoint column;
    column.time_ms = 1000.0 * frame.time_s;
    column.areas = areas[k];
    switch (frame.label) {
      case FrameLabel::voiced: {
        const double share = std::clamp(std::pow(10.0, (frame.intensity_db - loud_level) / 20.0),
                                        softest_pulse_share, loudest_pulse_share);
        frame.slow_area_cm2 = voice.slow_area_cm2;
        frame.pulse_area_cm2 = voice.pulse_area_cm2 * share;
        break;
      }
      case FrameLabel::unvoiced: {
        const double extent = constriction_extent_cm * size;
        if (const std::optional<double> centre =
                constriction_centre(frame.noise_centroid_hz, length, extent)) {
          frame.constriction_cm = *centre;
          column.areas = constricted_areas(column.areas, score.dx, *centre,
                                           constriction_area_cm2 * size * size, extent);
          column.noise_offset = constriction_noise_offset;
        }
        frame.slow_area_cm2 = voice.open_cm2;
        frame.pulse_area_cm2 = 0.0;
        break;
      }
      case FrameLabel::silence:
        frame.slow_area_cm2 = 0.0;
        frame.pulse_area_cm2 = 0.0;
        break;
    }
    score.TAg0.push_back({column.time_ms, frame.slow_area_cm2, 1.0});
    score.TAgP.push_back({column.time_ms, frame.pulse_area_cm2, 1.0});
    score.TF0.push_back({column.time_ms, f0[k], 1.0});
    score.area_functions.push_back(std::move(column));
  }
  // The noise source starts next to the first constriction, as everywhere.
  if (score.area_functions.front().noise_offset < 0) {
    score.area_functions.front().noise_offset = constriction_noise_offset;
  }
  // The copy starts and ends where the recording does, each end holding
  // its frame's glottis.
  const double end_ms = 1000.0 * duration_s;
  for (std::vector<utterance::Breakpoint>* track : {&score.TAg0, &score.TAgP, &score.TF0}) {
    utterance::Breakpoint first = track->front();
    first.time_ms = 0.0;
    track->insert(track->begin(), first);
    utterance::Breakpoint last = track->back();
    last.time_ms = end_ms;
    track->push_back(last);
  }
  return score;
}

}  // namespace tractus::copy
