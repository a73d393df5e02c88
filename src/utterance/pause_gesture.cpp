// Pauses: the tract rests in its context and the glottis closes.
#include "phoneme_gestures.hpp"

namespace tractus::utterance {

void pause_gesture(const PhonemeSlot& p, const Articulation&, GestureTracks& tracks) {
  tracks.add_shape(p.start_ms, p.end_ms, p.context, -1, p.transition_ms);
  tracks.add_glottis(p.start_ms, p.end_ms, {0.0, 0.0});
}

}  // namespace tractus::utterance
