// Approximants: a constriction too wide for turbulence and a posture of
// their own (the lips rounded for W, the tongue bunched for R, raised for
// Y, drawn back for L), glided into and out of; voiced.
#include "phoneme_gestures.hpp"

namespace tractus::utterance {

void approximant_gesture(const PhonemeSlot& p, const Articulation& a, GestureTracks& tracks) {
  std::vector<ConstrictionHold> holds;
  if (p.entry.constriction) holds.push_back({p.start_ms, p.end_ms, p.entry.constriction->area_cm2});
  tracks.tract().add_consonant(consonant_gesture(p, std::move(holds)));
  tracks.add_glottis(p.start_ms, p.end_ms,
                     p.entry.voiced ? voiced(a.speaker) : voiceless(a.speaker));
}

}  // namespace tractus::utterance
