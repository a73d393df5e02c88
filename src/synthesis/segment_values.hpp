// The values of one segment of a control: a line or a half cosine from the
// value it starts from to its target, as the breakpoint tracks of a score
// and the controls of a live synthesis both evaluate them, so that the two
// give the same value at every sample.
#pragma once

#include <cmath>

#include "numeric.hpp"

namespace tractus::synthesis {

/// A double a little above pi; the half cosines of the segments use it.
inline constexpr double half_turn = 3.141593;

/// Change per sample of a line from `from` to `to` over `duration` samples.
[[nodiscard]] inline float line_step(float from, float to, double duration) {
  return to_float32((static_cast<double>(to) - from) / duration);
}

/// Half the change of a half cosine from `from` to `to`.
[[nodiscard]] inline float half_cosine_step(float from, float to) {
  return to_float32((static_cast<double>(to) - from) * 0.5);
}

/// Radians per sample of a half cosine over `duration` samples.
[[nodiscard]] inline float half_cosine_phase_step(double duration) {
  return to_float32(half_turn / duration);
}

/// The value of a line `x` samples after its end (x <= 0 within it).
[[nodiscard]] inline float line_value(double x, float step, float target) {
  return to_float32(x * step + target);
}

/// The value of a half cosine `x` samples after its end.
[[nodiscard]] inline float half_cosine_value(double x, float step, float target, float phase_step) {
  return to_float32((std::cos(x * phase_step) - 1.0) * step + target);
}

/// The value of a windowed transition of the area function whose window
/// (-1 at its start, 1 at its end) is `window`.
[[nodiscard]] inline float window_value(double window, float step, float target) {
  return to_float32((window - 1.0) * step + target);
}

}  // namespace tractus::synthesis
