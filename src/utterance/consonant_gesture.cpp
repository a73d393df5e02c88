// What every consonant's gesture shares: its place and posture, and the
// tract's approach to it and departure from it.
#include "phoneme_gestures.hpp"

namespace tractus::utterance {

ConsonantGesture consonant_gesture(const PhonemeSlot& p, std::vector<ConstrictionHold> holds) {
  ConsonantGesture g;
  if (p.entry.constriction) g.place = *p.entry.constriction;
  const double first = holds.empty() ? p.start_ms : holds.front().start_ms;
  const double last = holds.empty() ? p.end_ms : holds.back().end_ms;
  g.holds = std::move(holds);
  if (p.body != nullptr && p.entry.body) {
    g.body = *p.body;
    g.body_weight = p.entry.body->weight;
  }
  g.rounding_cm2 = p.entry.rounding_cm2;
  g.approach_start = first - p.transition_ms;
  g.approach_end = first;
  g.departure_start = last;
  g.departure_end = last + p.transition_ms;
  return g;
}

}  // namespace tractus::utterance
