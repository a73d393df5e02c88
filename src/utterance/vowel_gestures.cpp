// Vowels and diphthongs: the presets' shapes, voiced.
#include "phoneme_gestures.hpp"

namespace tractus::utterance {

namespace {

// A diphthong holds its first target for this share of its time.
constexpr double diphthong_onset_share = 0.4;

}  // namespace

void vowel_gesture(const PhonemeSlot& p, const Articulation& a, GestureTracks& tracks) {
  tracks.add_shape(p.start_ms, p.end_ms, *p.targets.front(), -1, p.transition_ms);
  tracks.add_glottis(p.start_ms, p.end_ms, voiced(a.speaker));
}

// The first target, then a glide to the second over the rest of the time.
void diphthong_gesture(const PhonemeSlot& p, const Articulation& a, GestureTracks& tracks) {
  const double glide = p.start_ms + diphthong_onset_share * p.duration_ms;
  tracks.add_shape(p.start_ms, glide, *p.targets[0], -1, p.transition_ms);
  tracks.add_shape(glide, p.end_ms, *p.targets[1], -1, 2.0 * (p.end_ms - glide));
  tracks.add_glottis(p.start_ms, p.end_ms, voiced(a.speaker));
}

}  // namespace tractus::utterance
