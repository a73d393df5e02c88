// Affricates: a closure released into its own frication.
#include "phoneme_gestures.hpp"
#include "tract_shapes.hpp"

namespace tractus::utterance {

namespace {

// An affricate opens from its closure into its frication this fast.
constexpr double affricate_release_ms = 5.0;

}  // namespace

void affricate_gesture(const PhonemeSlot& p, const Articulation& a, GestureTracks& tracks) {
  const Constriction& c = *p.entry.constriction;
  const ClassTiming& timing = p.timing;
  const double t = p.start_ms;
  const double end = p.end_ms;
  const double closure_end =
      t + p.duration_ms * timing.closure_ms / (timing.closure_ms + timing.release_ms);
  tracks.add_shape(t, closure_end, constricted(p.context, c, 0.0, a.dx, a.speaker_size),
                   c.noise_offset, p.transition_ms);
  tracks.add_shape(closure_end, end, constricted(p.context, c, c.area_cm2, a.dx, a.speaker_size),
                   c.noise_offset, affricate_release_ms);
  if (p.entry.voiced) {
    tracks.add_glottis(t, closure_end, closed_voiced(a.speaker));
    tracks.add_glottis(closure_end, end, voiced_frication(a.speaker));
  } else {
    tracks.add_glottis(t, end, voiceless(a.speaker));
  }
}

}  // namespace tractus::utterance
