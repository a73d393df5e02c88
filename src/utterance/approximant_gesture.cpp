// Approximants: a constriction too wide for turbulence, voiced.
#include "phoneme_gestures.hpp"
#include "tract_shapes.hpp"

namespace tractus::utterance {

void approximant_gesture(const PhonemeSlot& p, const Articulation& a, GestureTracks& tracks) {
  if (p.entry.constriction) {
    const Constriction& c = *p.entry.constriction;
    tracks.add_shape(p.start_ms, p.end_ms,
                     constricted(p.context, c, c.area_cm2, a.dx, a.speaker_size), c.noise_offset,
                     p.transition_ms);
  } else {
    tracks.add_shape(p.start_ms, p.end_ms, p.context, -1, p.transition_ms);
  }
  tracks.add_glottis(p.start_ms, p.end_ms,
                     p.entry.voiced ? voiced(a.speaker) : voiceless(a.speaker));
}

}  // namespace tractus::utterance
