#include <algorithm>

#include "speech_stages.hpp"
#include "tract_shapes.hpp"

namespace tractus::utterance {

std::vector<double> phoneme_durations(const std::vector<SpokenPhoneme>& phonemes,
                                      const std::vector<PhonemeEntry>& entries,
                                      const PhonemeTable& table, const SpeechSettings& settings,
                                      const Intonation& intonation) {
  const double vowel_ms = settings.vowel_ms.value_or(table.timing(PhonemeClass::vowel).duration_ms);
  std::vector<double> durations;
  for (std::size_t i = 0; i < phonemes.size(); ++i) {
    const PhonemeEntry& entry = entries[i];
    const ClassTiming& t = table.timing(entry.kind);
    double ms = 0.0;
    switch (entry.kind) {
      case PhonemeClass::vowel:
        ms = vowel_ms;
        break;
      case PhonemeClass::stop:
      case PhonemeClass::affricate:
        ms = t.closure_ms + t.release_ms;
        break;
      default:
        ms = t.duration_ms;
    }
    if (is_vocalic(entry.kind) && phonemes[i].stress >= 1) ms *= intonation.stress_lengthen;
    if (is_vocalic(entry.kind) && phonemes[i].stress == 0) ms *= intonation.unstressed_shorten;
    ms /= settings.tempo;
    durations.push_back(phonemes[i].duration_ms.value_or(std::max(ms, shortest_phoneme_ms)));
  }
  return durations;
}

}  // namespace tractus::utterance
