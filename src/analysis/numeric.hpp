// The two rounding points of the analysis: every value stored in single
// precision goes through to_float32, every conversion to an integer through
// truncate_to_int, so each rounding can be seen where it happens.
#pragma once

#include <climits>
#include <cmath>

namespace tractus::analysis {

/// Stores a value evaluated in double precision as float32.
inline float to_float32(double value) { return static_cast<float>(value); }

/// Converts to int by truncation toward zero. A value that has no int
/// (NaN or out of range) gives INT_MIN, the "integer indefinite" that the
/// hardware conversion produces, instead of undefined behaviour.
inline int truncate_to_int(double value) {
  if (!(value > -2147483649.0 && value < 2147483648.0)) return INT_MIN;
  return static_cast<int>(value);
}

}  // namespace tractus::analysis
