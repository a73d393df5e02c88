// The two rounding points of the synthesis: storing a value in single
// precision and converting a value to an integer. Every such conversion in
// the synthesis goes through one of these, so each is visible in review.
#pragma once

#include <cstdint>

namespace tractus::synthesis {

/// Stores a double-precision result in single precision (round to nearest).
[[nodiscard]] inline float to_float32(double value) { return static_cast<float>(value); }

/// Converts to a 32-bit integer by truncation toward zero. The caller makes
/// sure that the value fits.
[[nodiscard]] inline std::int32_t truncate_in_range(double value) {
  return static_cast<std::int32_t>(value);
}

}  // namespace tractus::synthesis
