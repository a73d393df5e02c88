// Stops: the tract closed at the place, then opened at the rate of the
// articulator; a voiced stop keeps voicing through its closure, a
// voiceless one opens the glottis and aspirates into the sound after it.
#include "phoneme_gestures.hpp"
#include "tract_shapes.hpp"

namespace tractus::utterance {

namespace {

// A voiced stop's pulses grow to full strength over the last quarter of
// its closure.
constexpr double voicing_lead_share = 0.25;

// A voiceless stop aspirates into a vowel or an approximant after it,
// unless an S before it has already spread the glottis (spin, sky); before
// a pause, another consonant or the end it is released into silence.
bool aspirated(const PhonemeSlot& p) {
  if (p.next == nullptr) return false;
  const bool sonorant_after = is_vocalic(p.next->kind) || p.next->kind == PhonemeClass::approximant;
  const bool fricative_before = p.previous != nullptr &&
                                p.previous->kind == PhonemeClass::fricative &&
                                p.previous->constriction && !p.previous->voiced;
  return sonorant_after && !fricative_before;
}

}  // namespace

void stop_gesture(const PhonemeSlot& p, const Articulation& a, GestureTracks& tracks) {
  const ClassTiming& timing = p.timing;
  const double t = p.start_ms;
  const double end = p.end_ms;
  const double scale = p.duration_ms / (timing.closure_ms + timing.release_ms);
  const double closure_end = p.release_ms;
  // Closed (with a small leak) from the start; the release that follows
  // is the articulator opening at its rate, the burst and the frication
  // of the air held behind it.
  tracks.tract().add_consonant(
      consonant_gesture(p, {{t, closure_end, p.entry.constriction->area_cm2}}));
  if (p.entry.voiced) {
    // Full voicing returns before the release, so that the vowel starts
    // voiced.
    const double full_voicing = closure_end - voicing_lead_share * (closure_end - t);
    tracks.add_glottis(t, full_voicing, closed_voiced(a.speaker));
    tracks.add_glottis(full_voicing, end, voiced(a.speaker));
  } else {
    tracks.add_glottis(t, end, {a.speaker.glottis.aspiration_cm2, 0.0});
    if (aspirated(p)) tracks.aspirate_until(end + scale * timing.aspiration_ms);
  }
}

}  // namespace tractus::utterance
