// Pauses: the glottis closes; the tract moves on from the vowel before to
// the vowel after.
#include "phoneme_gestures.hpp"

namespace tractus::utterance {

void pause_gesture(const PhonemeSlot& p, const Articulation&, GestureTracks& tracks) {
  tracks.add_glottis(p.start_ms, p.end_ms, {0.0, 0.0});
}

}  // namespace tractus::utterance
