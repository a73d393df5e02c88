// The stages of a spoken text's score besides the gestures: the speaker's
// voice, the phonemes' durations, the velum and the F0.
#pragma once

#include <vector>

#include "phoneme_gestures.hpp"
#include "tractus/speech.hpp"

namespace tractus::utterance {

/// Refuses settings out of range (SpeechError).
void check_speech_settings(const SpeechSettings& settings, const PhonemeTable& table);

/// The table's voice, glottis and intonation scaled to the speaker of the
/// settings.
[[nodiscard]] SpeakerVoice speaker_voice(const PhonemeTable& table, const SpeechSettings& settings);

/// Where every phoneme lies, ms: its class's duration, lengthened or
/// shortened by stress, divided by the tempo, or the duration the text
/// gives; the phonemes end to end from 0, and a closure's end in its stop
/// or affricate.
[[nodiscard]] std::vector<PhonemeTiming> phoneme_timeline(
    const std::vector<SpokenPhoneme>& phonemes, const std::vector<PhonemeEntry>& entries,
    const PhonemeTable& table, const SpeechSettings& settings, const Intonation& intonation);

/// The velopharyngeal port over the phonemes [starts[i], ends[i]): open
/// through nasals and nasalised vowels, a little ahead and after a nasal.
/// Empty when the port stays closed.
[[nodiscard]] std::vector<Breakpoint> velum_track(const std::vector<SpokenPhoneme>& phonemes,
                                                  const std::vector<PhonemeEntry>& entries,
                                                  const std::vector<double>& starts,
                                                  const std::vector<double>& ends,
                                                  const VelumGestures& velum,
                                                  double tract_area_scale);

/// The F0 over `total_ms`: the user's breakpoints, held before the first
/// and after the last, or else the declination of `intonation` raised in
/// the middle of each primary-stressed vowel.
[[nodiscard]] std::vector<Breakpoint> f0_track(const std::vector<SpokenPhoneme>& phonemes,
                                               const std::vector<PhonemeEntry>& entries,
                                               const std::vector<double>& starts,
                                               const std::vector<double>& ends, double total_ms,
                                               const std::vector<F0Breakpoint>& f0,
                                               const Intonation& intonation);

}  // namespace tractus::utterance
