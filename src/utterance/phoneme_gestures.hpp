// The gestures of the phoneme classes: what the tract and the glottis do
// over one phoneme. Each class has its function; the driver calls the one
// of each phoneme in turn.
#pragma once

#include <vector>

#include "gesture_tracks.hpp"
#include "tractus/speech.hpp"

namespace tractus::utterance {

/// The voice of the speaker the gestures use, the table's scaled to it.
struct SpeakerVoice {
  VoiceQuality voice;
  GlottalGestures glottis;
  Intonation intonation;
  /// The factor of the tract's areas (the velopharyngeal port's too).
  double tract_area_scale = 1.0;
};

/// One phoneme as its gesture sees it: what it is, when, and the tract
/// shapes it is made of.
struct PhonemeSlot {
  const PhonemeEntry& entry;
  const ClassTiming& timing;
  double start_ms = 0.0;
  double end_ms = 0.0;
  /// The phoneme's duration, end_ms - start_ms as the timeline was summed.
  double duration_ms = 0.0;
  /// Vowels: the change of shape from one vowel to the next; consonants:
  /// the tract's approach to the consonant and its departure from it.
  double transition_ms = 0.0;
  /// The stress digit of a vowel, -1 when none was given.
  int stress = -1;
  /// Vowels and diphthongs: the areas of their targets in turn.
  std::vector<const std::vector<double>*> targets;
  /// Consonants: the areas of their posture (see PhonemeEntry::body).
  const std::vector<double>* body = nullptr;
  /// The first target of the next vowel, if one follows before a pause.
  const std::vector<double>* next_vowel = nullptr;
  /// The phonemes before and after, if any.
  const PhonemeEntry* previous = nullptr;
  const PhonemeEntry* next = nullptr;
  /// The context vowel's areas: the neutral tract.
  const std::vector<double>& neutral;
  /// Stops and affricates: where the closure ends (the timing stage's).
  double release_ms = 0.0;
};

/// What every gesture needs besides its phoneme.
struct Articulation {
  const SpeakerVoice& speaker;
  double dx = 0.0;            ///< section length, cm
  double speaker_size = 1.0;  ///< places along the tract scale with it
  int sections = 0;
};

/// Each lays the phoneme's vowel targets or consonant gesture and its
/// glottis into `tracks`, in the order of the phonemes.
void vowel_gesture(const PhonemeSlot& p, const Articulation& a, GestureTracks& tracks);
void diphthong_gesture(const PhonemeSlot& p, const Articulation& a, GestureTracks& tracks);
void stop_gesture(const PhonemeSlot& p, const Articulation& a, GestureTracks& tracks);
void fricative_gesture(const PhonemeSlot& p, const Articulation& a, GestureTracks& tracks);
void affricate_gesture(const PhonemeSlot& p, const Articulation& a, GestureTracks& tracks);
void approximant_gesture(const PhonemeSlot& p, const Articulation& a, GestureTracks& tracks);
void nasal_gesture(const PhonemeSlot& p, const Articulation& a, GestureTracks& tracks);
void pause_gesture(const PhonemeSlot& p, const Articulation& a, GestureTracks& tracks);

/// The gesture of a consonant with a constriction at its place held as
/// `holds` say (none for HH), the tract approaching the consonant's posture
/// over the transition before the first hold and leaving it over the
/// transition after the last.
[[nodiscard]] ConsonantGesture consonant_gesture(const PhonemeSlot& p,
                                                 std::vector<ConstrictionHold> holds);

/// The glottis of voiced speech.
[[nodiscard]] inline Glottis voiced(const SpeakerVoice& s) {
  return {s.voice.slow_area_cm2, s.voice.pulse_area_cm2};
}
/// The glottis of voiced frication: a little more open, so that air flows
/// through the constriction while the folds vibrate.
[[nodiscard]] inline Glottis voiced_frication(const SpeakerVoice& s) {
  return {s.voice.slow_area_cm2 + s.glottis.voiced_frication_cm2, s.voice.pulse_area_cm2};
}
/// The open glottis of voiceless sounds.
[[nodiscard]] inline Glottis voiceless(const SpeakerVoice& s) { return {s.glottis.open_cm2, 0.0}; }
/// The glottis of a voiced closure: weaker pulses behind the closed tract.
[[nodiscard]] inline Glottis closed_voiced(const SpeakerVoice& s) {
  return {s.voice.slow_area_cm2, s.voice.pulse_area_cm2 * s.glottis.closure_pulse_factor};
}

}  // namespace tractus::utterance
