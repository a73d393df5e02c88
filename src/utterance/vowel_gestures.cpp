// Vowels and diphthongs: the presets' shapes on the vowel tier, voiced.
#include <algorithm>
#include <cmath>

#include "phoneme_gestures.hpp"
#include "tract_shapes.hpp"

namespace tractus::utterance {

namespace {

// A diphthong holds its first target for this share of its time, then
// glides to the second.
constexpr double diphthong_onset_share = 0.3;

// Half the change into and out of a vowel, at most a share of the vowel.
double half_change(const PhonemeSlot& p) {
  return std::min(0.5 * p.transition_ms, largest_transition_share * p.duration_ms);
}

}  // namespace

void vowel_gesture(const PhonemeSlot& p, const Articulation& a, GestureTracks& tracks) {
  std::vector<double> areas = *p.targets.front();
  // A short unstressed vowel falls short of its target, toward the neutral
  // tract, the more the shorter it is.
  if (p.stress == 0 && p.timing.undershoot_ms > 0.0) {
    areas = mixed(areas, p.neutral, std::exp(-p.duration_ms / p.timing.undershoot_ms));
  }
  const double h = half_change(p);
  tracks.tract().add_vowel({p.start_ms + h, p.end_ms - h, std::move(areas)});
  tracks.add_glottis(p.start_ms, p.end_ms, voiced(a.speaker));
}

// The first target, then a glide to the second over the rest of the time.
void diphthong_gesture(const PhonemeSlot& p, const Articulation& a, GestureTracks& tracks) {
  const double h = half_change(p);
  const double glide = std::max(p.start_ms + h, p.start_ms + diphthong_onset_share * p.duration_ms);
  tracks.tract().add_vowel({p.start_ms + h, glide, *p.targets[0]});
  tracks.tract().add_vowel({p.end_ms - h, p.end_ms - h, *p.targets[1]});
  tracks.add_glottis(p.start_ms, p.end_ms, voiced(a.speaker));
}

}  // namespace tractus::utterance
