// What the gestures of the phonemes lay down: the tract's vowel targets
// and consonant gestures, and the glottis piece by piece, and the
// breakpoint tracks they become.
#pragma once

#include <vector>

#include "held_pieces.hpp"
#include "tract_tiers.hpp"
#include "tractus/score.hpp"

namespace tractus::utterance {

class GestureTracks {
 public:
  /// Glottal changes take `glottal_gesture_ms`; the tract's tiers are those
  /// of `tiers` (see TractTiers).
  GestureTracks(double glottal_gesture_ms, TractTiers tiers)
      : glottal_gesture_ms_(glottal_gesture_ms), tiers_(std::move(tiers)) {}

  /// The tract's tiers, for the gestures to add their vowels and consonants.
  [[nodiscard]] TractTiers& tract() { return tiers_; }

  /// The glottis holds `glottis` over [start, end), reached over
  /// `transition_ms` (default: the glottal gesture's); an aspiration still
  /// running takes the first part of it.
  void add_glottis(double start, double end, Glottis glottis, double transition_ms = -1.0);
  /// The glottis opened last stays open until `until_ms`, into the sound
  /// after it (at most a share of that sound).
  void aspirate_until(double until_ms) { aspiration_until_ = until_ms; }

  /// The area functions of the tract from 0 to `end_ms`.
  [[nodiscard]] std::vector<AreaBreakpoint> area_functions(double end_ms) {
    return tiers_.columns(end_ms);
  }
  /// The slow glottal area and the pulses, rising from 0 over `onset_ms` at
  /// the start and falling to 0 at the end.
  [[nodiscard]] std::vector<Breakpoint> slow_glottal_area(double onset_ms) const;
  [[nodiscard]] std::vector<Breakpoint> glottal_pulses(double onset_ms) const;

 private:
  double glottal_gesture_ms_;
  TractTiers tiers_;
  double aspiration_until_ = 0.0;
  std::vector<Held<double>> slow_;
  std::vector<Held<double>> pulse_;
};

/// The breakpoints of a scalar track between its pieces: a half cosine
/// from each value to the next, centred on the boundary.
void add_transitions(const std::vector<Held<double>>& pieces, std::vector<Breakpoint>& track);

}  // namespace tractus::utterance
