// The timing stage of a score: each phoneme's duration, the phonemes laid
// end to end, and where a stop's or an affricate's closure ends.
#include <algorithm>

#include "speech_stages.hpp"
#include "tract_shapes.hpp"

namespace tractus::utterance {

std::vector<PhonemeTiming> phoneme_timeline(const std::vector<SpokenPhoneme>& phonemes,
                                            const std::vector<PhonemeEntry>& entries,
                                            const PhonemeTable& table,
                                            const SpeechSettings& settings,
                                            const Intonation& intonation) {
  std::vector<PhonemeTiming> timeline;
  double t = 0.0;
  for (std::size_t i = 0; i < phonemes.size(); ++i) {
    const PhonemeEntry& entry = entries[i];
    double ms = table.class_duration_ms(entry.kind);
    if (entry.kind == PhonemeClass::vowel && settings.vowel_ms) ms = *settings.vowel_ms;
    if (is_vocalic(entry.kind) && phonemes[i].stress >= 1) ms *= intonation.stress_lengthen;
    if (is_vocalic(entry.kind) && phonemes[i].stress == 0) ms *= intonation.unstressed_shorten;
    ms /= settings.tempo;
    const double duration = phonemes[i].duration_ms.value_or(std::max(ms, shortest_phoneme_ms));
    PhonemeTiming timing{t, t + duration, duration, std::nullopt};
    if (entry.kind == PhonemeClass::stop || entry.kind == PhonemeClass::affricate) {
      // The closure keeps its share of the class's closure and release.
      const ClassTiming& c = table.timing(entry.kind);
      timing.release_ms = t + duration / (c.closure_ms + c.release_ms) * c.closure_ms;
    }
    timeline.push_back(timing);
    t = timing.end_ms;
  }
  return timeline;
}

}  // namespace tractus::utterance
