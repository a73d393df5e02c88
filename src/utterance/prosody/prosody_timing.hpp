// The first step of prosody: which words carry a pitch accent, and how long
// each phoneme lasts.
#pragma once

#include "tractus/prosody.hpp"

namespace tractus::utterance {

/// The phonemes of `phrases` with their durations and start times, a pause
/// after every phrase but the last, and the words and phrases they belong
/// to, with the accented words marked; `f0` is left empty. Throws
/// SpeechError for a phone the table lacks.
[[nodiscard]] SpokenText time_phonemes(const std::vector<ReadPhrase>& phrases,
                                       const PhonemeTable& table, const ProsodyModel& model,
                                       double tempo);

}  // namespace tractus::utterance
