// Fricatives: a narrow constriction whose turbulence is the sound (HH has
// none: its noise is the glottis', shaped by the vowel after it); voiced
// ones open the glottis a little for the flow.
#include "phoneme_gestures.hpp"

namespace tractus::utterance {

void fricative_gesture(const PhonemeSlot& p, const Articulation& a, GestureTracks& tracks) {
  if (p.entry.constriction) {
    tracks.tract().add_consonant(
        consonant_gesture(p, {{p.start_ms, p.end_ms, p.entry.constriction->area_cm2}}));
  } else if (p.next_vowel != nullptr) {
    // The tract takes the vowel's shape while the glottis still rubs.
    ConsonantGesture g = consonant_gesture(p, {});
    g.body = *p.next_vowel;
    g.body_weight = 1.0;
    tracks.tract().add_consonant(std::move(g));
  }
  tracks.add_glottis(p.start_ms, p.end_ms,
                     p.entry.voiced ? voiced_frication(a.speaker) : voiceless(a.speaker));
}

}  // namespace tractus::utterance
