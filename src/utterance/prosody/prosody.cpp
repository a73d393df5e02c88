// Prosody in two steps: the phonemes timed, then the F0 contour over them.
#include "tractus/prosody.hpp"

#include <array>
#include <charconv>

#include "decimal_text.hpp"
#include "intonation.hpp"
#include "messages.hpp"
#include "prosody_timing.hpp"

namespace tractus::utterance {

namespace {

// Refuses a tempo or an F0 outside its limits with a SpeechError; apply_prosody calls it before
// anything else because the timing divides by the tempo.
void check_settings(const ProsodySettings& settings) {
  if (const auto problem = tempo_problem(settings.tempo)) throw SpeechError(*problem);
  for (const double hz : {settings.f0_start_hz, settings.f0_end_hz}) {
    // The range test is negated so that NaN, for which both comparisons are false, is refused as
    // well.
    if (!(hz >= lowest_f0_hz && hz <= highest_f0_hz)) {
      throw SpeechError(std::string(messages::voice_f0_range));
    }
  }
}

}  // namespace

ProsodySettings prosody_settings_of(const SpeakerModel& speaker) {
  ProsodySettings settings;
  settings.f0_start_hz = speaker.voice.f0_start_hz;
  settings.f0_end_hz = speaker.voice.f0_end_hz;
  settings.speaker = speaker.name;
  return settings;
}

SpokenText apply_prosody(const std::vector<ReadPhrase>& phrases, const PhonemeTable& table,
                         const ProsodyModel& model, const ProsodySettings& settings) {
  check_settings(settings);
  const double range_scale = model.range_scale(settings.speaker);
  // The timing comes first because the contour is laid over its durations, start times and
  // accented words.
  SpokenText spoken = time_phonemes(phrases, table, model, settings.tempo);
  spoken.f0 = intonation_contour(spoken, model, settings, range_scale);
  return spoken;
}

std::string timed_phoneme_string(const SpokenText& spoken) {
  std::string text;
  for (const SpokenPhoneme& phoneme : spoken.phonemes) {
    if (!text.empty()) text += ' ';
    text += phoneme.symbol;
    // A stress below 0 marks a phoneme without one, such as the pause, and prints no digit: symbol
    // a with stress 1 and 92.5 ms gives a1:92.5.
    if (phoneme.stress >= 0) text += static_cast<char>('0' + phoneme.stress);
    // The duration is dereferenced untested, so the text must have been through the timing, which
    // sets one on each phoneme.
    text += ':' + write_decimal(*phoneme.duration_ms);
  }
  return text;
}

std::string f0_contour_string(const SpokenText& spoken) { return write_f0_contour(spoken.f0); }

}  // namespace tractus::utterance
