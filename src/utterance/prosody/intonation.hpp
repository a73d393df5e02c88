// The second step of prosody: the F0 contour over the timed phonemes.
#pragma once

#include "tractus/prosody.hpp"

namespace tractus::utterance {

/// The F0 breakpoints of `spoken` (its phonemes timed, its accented words
/// marked): per phrase a declination line reset at its start, a peak on
/// each accented vowel, the nucleus on the last one, and the phrase's end.
/// `range_scale` scales every movement in semitones.
[[nodiscard]] std::vector<F0Breakpoint> intonation_contour(const SpokenText& spoken,
                                                           const ProsodyModel& model,
                                                           const ProsodySettings& settings,
                                                           double range_scale);

}  // namespace tractus::utterance
