// Nasals: the mouth closes as for a stop while the voice goes on through
// the nose (the velum's port opens in the velum track).
#include "phoneme_gestures.hpp"
#include "tractus/synthesis.hpp"

namespace tractus::utterance {

void nasal_gesture(const PhonemeSlot& p, const Articulation& a, GestureTracks& tracks) {
  ConsonantGesture g =
      consonant_gesture(p, {{p.start_ms, p.end_ms, p.entry.constriction->area_cm2}});
  // The closure lies in front of the velopharyngeal port: the tract behind
  // it, the nose's way to the glottis, keeps the vowels' shape.
  g.untouched_sections = static_cast<std::size_t>(synthesis::nasal_coupling_sections(a.sections));
  tracks.tract().add_consonant(std::move(g));
  tracks.add_glottis(p.start_ms, p.end_ms, voiced(a.speaker));
}

}  // namespace tractus::utterance
