// The spectrum of a synthesised signal, for the tests that look for its peaks.
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

namespace tractus::synthesis::testing {

/// |DFT| of a Hann-windowed signal at f Hz.
inline double magnitude_at(const std::vector<float>& x, double f, int rate_hz) {
  constexpr double pi = 3.141592653589793;
  double re = 0.0;
  double im = 0.0;
  const auto n = static_cast<double>(x.size());
  for (std::size_t k = 0; k < x.size(); ++k) {
    const double window = 0.5 - 0.5 * std::cos(2 * pi * static_cast<double>(k) / n);
    const double phase = 2 * pi * f * static_cast<double>(k) / rate_hz;
    re += window * x[k] * std::cos(phase);
    im -= window * x[k] * std::sin(phase);
  }
  return std::hypot(re, im);
}

}  // namespace tractus::synthesis::testing
