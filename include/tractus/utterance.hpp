// An utterance as a synthesis score: a sequence of vowel shapes, each
// held for a while and joined to the next by a smooth transition, voiced by
// a glottal score with onset and offset ramps and a falling F0.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "tractus/analysis.hpp"
#include "tractus/score.hpp"
#include "tractus/tube_section.hpp"

namespace tractus::utterance {

/// The area function of one vowel as the analysis gives it (glottis first).
using VowelShape = std::array<TubeSection, analysis::area_function_size>;

struct UtteranceSettings {
  double vowel_ms = 350.0;       ///< time given to each vowel
  double transition_ms = 100.0;  ///< half-cosine change from one vowel to the next
  double ramp_ms = 50.0;         ///< voicing onset and offset
  double f0_start_hz = 120.0;
  double f0_end_hz = 100.0;
  double slow_area_cm2 = 0.05;  ///< slow (abduction) glottal area while voicing
  double pulse_area_cm2 = 0.2;  ///< peak of the glottal pulses while voicing
  int sections = 17;            ///< tube sections of the synthesis
};

/// Resamples an area function to `count` sections of equal length over its
/// whole length; each new area is the mean area over its stretch, so the
/// volume of the tract is kept.
[[nodiscard]] std::vector<double> equal_length_areas(std::span<const TubeSection> sections,
                                                     int count);

/// The score of the vowels in turn. Vowel i owns [i, i + 1) x vowel_ms: its
/// shape is held except for the transitions, which are centred on the
/// boundaries between vowels. The tract length is the mean over the vowels.
/// Throws std::invalid_argument when there is no vowel, a vowel's area
/// function is not finite (analysis::area_function_problem) or has no
/// length, or a setting is out of range.
[[nodiscard]] Score build_utterance_score(std::span<const VowelShape> vowels,
                                          const UtteranceSettings& settings = {});

}  // namespace tractus::utterance
