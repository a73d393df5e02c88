/*
 * Reads the two glottal areas and the F0 at start and end from the speaker's voice under these
 * settings.
 */
#include "speech_stages.hpp"

namespace tractus::utterance {

HeldVoice held_voice(const PhonemeTable& table, const SpeechSettings& settings) {
  const SpeakerVoice speaker = speaker_voice(table, settings);
  return {speaker.voice.slow_area_cm2, speaker.voice.pulse_area_cm2, speaker.intonation.start_hz,
          speaker.intonation.end_hz};
}

}  // namespace tractus::utterance
