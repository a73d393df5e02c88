// Stops: the tract closed at the place, then opened a little for the burst;
// a voiced stop keeps voicing through its closure, a voiceless one opens the
// glottis and aspirates into the sound after it.
#include "phoneme_gestures.hpp"
#include "tract_shapes.hpp"

namespace tractus::utterance {

namespace {

constexpr double stop_release_transition_ms = 4.0;
// A voiced stop's pulses grow to full strength over the last quarter of
// its closure.
constexpr double voicing_lead_share = 0.25;

}  // namespace

void stop_gesture(const PhonemeSlot& p, const Articulation& a, GestureTracks& tracks) {
  const Constriction& c = *p.entry.constriction;
  const ClassTiming& timing = p.timing;
  const double t = p.start_ms;
  const double end = p.end_ms;
  const double scale = p.duration_ms / (timing.closure_ms + timing.release_ms);
  const double closure_end = t + scale * timing.closure_ms;
  tracks.add_shape(t, closure_end, constricted(p.context, c, c.area_cm2, a.dx, a.speaker_size),
                   c.noise_offset, p.transition_ms);
  tracks.add_shape(closure_end, end,
                   constricted(p.context, c, timing.release_area_cm2, a.dx, a.speaker_size),
                   c.noise_offset, stop_release_transition_ms);
  if (p.entry.voiced) {
    // Full voicing returns before the release, so that the vowel starts
    // voiced.
    const double full_voicing = closure_end - voicing_lead_share * (closure_end - t);
    tracks.add_glottis(t, full_voicing, closed_voiced(a.speaker));
    tracks.add_glottis(full_voicing, end, voiced(a.speaker));
  } else {
    tracks.add_glottis(t, end, {a.speaker.glottis.aspiration_cm2, 0.0});
    tracks.aspirate_until(end + scale * timing.aspiration_ms);
  }
}

}  // namespace tractus::utterance
