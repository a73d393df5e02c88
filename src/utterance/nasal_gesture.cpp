// Nasals: the mouth closes as for a stop while the voice goes on through
// the nose (the velum's port opens in the velum track).
#include <algorithm>
#include <cstddef>

#include "phoneme_gestures.hpp"
#include "tract_shapes.hpp"
#include "tractus/synthesis.hpp"

namespace tractus::utterance {

void nasal_gesture(const PhonemeSlot& p, const Articulation& a, GestureTracks& tracks) {
  // The closure lies in front of the velopharyngeal port: the tract behind
  // it, the nose's way to the glottis, keeps its shape.
  const Constriction& c = *p.entry.constriction;
  std::vector<double> closed = constricted(p.context, c, c.area_cm2, a.dx, a.speaker_size);
  const auto behind_port =
      static_cast<std::ptrdiff_t>(synthesis::nasal_coupling_sections(a.sections));
  std::copy(p.context.begin(), p.context.begin() + behind_port, closed.begin());
  tracks.add_shape(p.start_ms, p.end_ms, closed, -1, p.transition_ms);
  tracks.add_glottis(p.start_ms, p.end_ms, voiced(a.speaker));
}

}  // namespace tractus::utterance
