// Affricates: a closure released into its own frication.
#include "phoneme_gestures.hpp"

namespace tractus::utterance {

void affricate_gesture(const PhonemeSlot& p, const Articulation& a, GestureTracks& tracks) {
  const ClassTiming& timing = p.timing;
  const double t = p.start_ms;
  const double end = p.end_ms;
  const double closure_end = p.release_ms;
  // The closure keeps the stops' leak, and the tongue opens from it into
  // the frication at its rate.
  tracks.tract().add_consonant(
      consonant_gesture(p, {{t, closure_end, timing.closure_area_cm2},
                            {closure_end, end, p.entry.constriction->area_cm2}}));
  if (p.entry.voiced) {
    tracks.add_glottis(t, closure_end, closed_voiced(a.speaker));
    tracks.add_glottis(closure_end, end, voiced_frication(a.speaker));
  } else {
    tracks.add_glottis(t, end, voiceless(a.speaker));
  }
}

}  // namespace tractus::utterance
