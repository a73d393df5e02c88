#include "copy_score.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>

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

// The source a frame is spoken with, which is the recording's label except
// where the label would make the copy wrong: a voice more than an octave
// above the recording's median F0 is a tone in a noise or a harmonic taken
// for F0 (a man at 550 Hz), which pulses would sound 20 dB above the
// vowels; and a noise as loud as the vowels and low in frequency is a
// creaky vowel below the pitch floor, which an open glottis would leave
// silent.
constexpr double highest_f0_share_of_median = 2.0;
constexpr double creak_within_db = 15.0;
constexpr std::size_t shortest_creak_frames = 3;

std::vector<FrameLabel> spoken_labels(const std::vector<CopyFrame>& frames, double loud_level) {
  std::vector<double> voiced_f0;
  for (const CopyFrame& frame : frames) {
    if (frame.label == FrameLabel::voiced) voiced_f0.push_back(frame.f0_hz);
  }
  const double highest_f0 = highest_f0_share_of_median * quantile(voiced_f0, 0.5);
  const auto creaky = [&](const CopyFrame& frame) {
    return frame.label == FrameLabel::unvoiced &&
           !(frame.noise_centroid_hz >= glottal_noise_below_hz) &&
           frame.intensity_db >= loud_level - creak_within_db;
  };
  std::vector<FrameLabel> spoken(frames.size());
  for (std::size_t k = 0; k < frames.size(); ++k) {
    spoken[k] = frames[k].label;
    if (frames[k].label == FrameLabel::voiced && frames[k].f0_hz > highest_f0) {
      spoken[k] = FrameLabel::unvoiced;
    }
  }
  // A creaky stretch lasts; a frame or two of loud noise beside a vowel is
  // its onset or a release.
  for (std::size_t start = 0; start < frames.size();) {
    std::size_t end = start;
    while (end < frames.size() && creaky(frames[end])) ++end;
    if (end - start >= shortest_creak_frames) {
      std::fill(spoken.begin() + static_cast<std::ptrdiff_t>(start),
                spoken.begin() + static_cast<std::ptrdiff_t>(end), FrameLabel::voiced);
    }
    start = std::max(end, start + 1);
  }
  return spoken;
}

// The F0 of every frame: the recording's where spoken voiced with an F0,
// in between those frames elsewhere, so that the synthesis' F0 track does
// not jump where the voice starts again.
std::vector<double> continuous_f0(const std::vector<CopyFrame>& frames,
                                  const std::vector<FrameLabel>& spoken) {
  std::vector<double> f0(frames.size(), std::nan(""));
  std::vector<std::size_t> voiced;
  for (std::size_t k = 0; k < frames.size(); ++k) {
    if (spoken[k] == FrameLabel::voiced && std::isfinite(frames[k].f0_hz)) voiced.push_back(k);
  }
  for (std::size_t k = 0; k < frames.size(); ++k) {
    const auto after = std::lower_bound(voiced.begin(), voiced.end(), k);
    if (voiced.empty()) {
      f0[k] = utterance::lowest_f0_hz;
    } else if (after != voiced.end() && *after == k) {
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

// An articulator takes 20 to 30 ms to form or release a constriction: the
// frames beside a run of frication narrow towards it over this many frames
// (10 ms each), and the run's noise comes from one place, the median of its
// frames'. A constriction formed within one frame changes the flow through
// the tract at once and sounds as a click far above the vowels.
constexpr int constriction_ramp_frames = 2;

struct ConstrictionPlan {
  std::vector<double> degree;  // 0 open, 1 narrowed fully
  std::vector<double> centre_cm;
};

ConstrictionPlan plan_constrictions(const std::vector<CopyFrame>& frames,
                                    const std::vector<FrameLabel>& spoken, double length,
                                    double extent) {
  const std::size_t count = frames.size();
  ConstrictionPlan plan{std::vector<double>(count, 0.0), std::vector<double>(count, std::nan(""))};
  std::vector<std::optional<double>> centres(count);
  for (std::size_t k = 0; k < count; ++k) {
    if (spoken[k] == FrameLabel::unvoiced) {
      centres[k] = constriction_centre(frames[k].noise_centroid_hz, length, extent);
    }
  }
  for (std::size_t start = 0; start < count;) {
    if (!centres[start]) {
      ++start;
      continue;
    }
    std::size_t end = start;
    std::vector<double> run;
    while (end < count && centres[end]) run.push_back(*centres[end++]);
    const double centre = quantile(run, 0.5);
    const auto first = static_cast<std::ptrdiff_t>(start);
    const auto last = static_cast<std::ptrdiff_t>(end) - 1;
    for (std::ptrdiff_t k = first - constriction_ramp_frames; k <= last + constriction_ramp_frames;
         ++k) {
      if (k < 0 || k >= static_cast<std::ptrdiff_t>(count)) continue;
      const std::ptrdiff_t distance = std::max<std::ptrdiff_t>({first - k, k - last, 0});
      const double degree =
          1.0 - static_cast<double>(distance) / static_cast<double>(constriction_ramp_frames + 1);
      const auto at = static_cast<std::size_t>(k);
      if (degree > plan.degree[at]) {
        plan.degree[at] = degree;
        plan.centre_cm[at] = centre;
      }
    }
    start = end;
  }
  return plan;
}

// The glottis opens, closes and starts or stops its pulses over 30 ms (a
// weighted mean over three frames, the line between frames in the score):
// a glottis opened within one frame lets the flow through the tract jump.
std::vector<double> glottal_ramp(const std::vector<double>& values) {
  std::vector<double> ramped(values.size());
  for (std::size_t k = 0; k < values.size(); ++k) {
    const double before = values[k == 0 ? k : k - 1];
    const double after = values[k + 1 == values.size() ? k : k + 1];
    ramped[k] = 0.25 * before + 0.5 * values[k] + 0.25 * after;
  }
  return ramped;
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
  // Noise where the air is turbulent, at the open glottis and in the
  // constriction, as in the speech the copy imitates.
  score.turbulence = synthesis::Turbulence::reynolds;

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
  const std::vector<FrameLabel> spoken = spoken_labels(frames, loud_level);
  const std::vector<double> f0 = continuous_f0(frames, spoken);
  const double extent = constriction_extent_cm * size;
  const ConstrictionPlan constrictions = plan_constrictions(frames, spoken, length, extent);

  std::vector<double> slow(frames.size());
  std::vector<double> pulse(frames.size());
  for (std::size_t k = 0; k < frames.size(); ++k) {
    switch (spoken[k]) {
      case FrameLabel::voiced: {
        const double share =
            std::clamp(std::pow(10.0, (frames[k].intensity_db - loud_level) / 20.0),
                       softest_pulse_share, loudest_pulse_share);
        slow[k] = voice.slow_area_cm2;
        pulse[k] = voice.pulse_area_cm2 * share;
        break;
      }
      case FrameLabel::unvoiced:
        slow[k] = voice.open_cm2;
        pulse[k] = 0.0;
        break;
      case FrameLabel::silence:
        slow[k] = 0.0;
        pulse[k] = 0.0;
        break;
    }
  }
  slow = glottal_ramp(slow);
  pulse = glottal_ramp(pulse);

  for (std::size_t k = 0; k < frames.size(); ++k) {
    CopyFrame& frame = frames[k];
    utterance::AreaBreakpoint column;
    column.time_ms = 1000.0 * frame.time_s;
    column.areas = areas[k];
    if (const double degree = constrictions.degree[k]; degree > 0.0) {
      frame.constriction_cm = constrictions.centre_cm[k];
      const std::vector<double> narrowed =
          constricted_areas(column.areas, score.dx, frame.constriction_cm,
                            constriction_area_cm2 * size * size, extent);
      // Between the open and the narrowed tract on a logarithmic scale, as
      // the area of a closing constriction falls.
      for (std::size_t j = 0; j < narrowed.size(); ++j) {
        if (!(narrowed[j] > 0.0) || narrowed[j] == column.areas[j]) continue;
        column.areas[j] =
            std::exp((1.0 - degree) * std::log(column.areas[j]) + degree * std::log(narrowed[j]));
      }
      column.noise_offset = constriction_noise_offset;
    }
    frame.slow_area_cm2 = slow[k];
    frame.pulse_area_cm2 = pulse[k];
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
