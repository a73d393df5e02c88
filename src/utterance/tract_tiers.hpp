// The tract of a spoken text in two tiers. The vowels' shapes follow one
// another across the consonants between them; each consonant's gesture is
// laid over that vowel tier: its articulator narrows a constriction at its
// place and opens it again at its own rate, and the tract moves toward the
// consonant's posture before the constriction and back to the vowels after
// it. The tiers are sampled where they move into the area-function columns
// of the score.
#pragma once

#include <cstddef>
#include <vector>

#include "tractus/score.hpp"
#include "tractus/speech.hpp"

namespace tractus::utterance {

/// A vowel's shape, held over [hold_start, hold_end]; between two targets
/// the tier moves from one to the next along a half cosine.
struct VowelTarget {
  double hold_start = 0.0;
  double hold_end = 0.0;
  std::vector<double> areas;
};

/// A constriction held at `area_cm2` over [start_ms, end_ms).
struct ConstrictionHold {
  double start_ms = 0.0;
  double end_ms = 0.0;
  double area_cm2 = 0.0;
};

/// One consonant's gesture over the vowel tier.
struct ConsonantGesture {
  /// Where the constriction lies (its area_cm2 is not used: the holds give
  /// the areas), and its articulator's rate.
  Constriction place;
  /// The constriction's areas in time order, none for a consonant without
  /// one (HH). Before a hold the area narrows toward it at the rate of the
  /// place, after it the area opens at that rate, so that the area at any
  /// time is the smallest of these limits.
  std::vector<ConstrictionHold> holds;
  /// The posture the tract moves toward, and how far; none: the vowels'.
  std::vector<double> body;
  double body_weight = 0.0;
  /// The posture's weight rises from 0 to 1 over [approach_start,
  /// approach_end] and falls back over [departure_start, departure_end].
  double approach_start = 0.0;
  double approach_end = 0.0;
  double departure_start = 0.0;
  double departure_end = 0.0;
  /// The lip opening of a consonant that rounds the lips besides its
  /// constriction, cm^2 (0: none); it narrows and opens with the
  /// constriction.
  double rounding_cm2 = 0.0;
  /// Sections from the glottis that keep the vowel tier's areas (the tract
  /// behind a nasal's port, through which the voice reaches the nose).
  std::size_t untouched_sections = 0;
};

/// The two tiers and their sampling.
class TractTiers {
 public:
  /// `neutral` (areas, glottis first) is the vowel tier of a text without
  /// vowels. Places, extents and rates are a male speaker's: areas scale
  /// with speaker_size squared, distances with speaker_size.
  TractTiers(std::vector<double> neutral, double dx, double speaker_size);

  /// Adds a vowel target; targets come in time order.
  void add_vowel(VowelTarget target);
  void add_consonant(ConsonantGesture gesture);

  /// The area-function columns from 0 to `end_ms`: every stretch in which
  /// the tiers move is sampled finely enough that lines between the
  /// columns stay within a few hundredths of a square centimetre of the
  /// tiers; a held shape is two equal columns.
  [[nodiscard]] std::vector<AreaBreakpoint> columns(double end_ms);

  /// The shape of the vowel tier at `t`.
  [[nodiscard]] std::vector<double> vowel_shape(double t) const;
  /// The shape of both tiers at `t`, and the noise offset of the narrowest
  /// constriction then (-1 where no gesture constricts the tract).
  [[nodiscard]] std::vector<double> shape(double t, int* noise_offset = nullptr) const;

 private:
  // Places that follow the vowel's tongue are fixed once every vowel is in.
  void place_tongue_body_gestures();

  std::vector<double> neutral_;
  double dx_;
  double speaker_size_;
  std::vector<VowelTarget> vowels_;
  std::vector<ConsonantGesture> consonants_;
};

}  // namespace tractus::utterance
