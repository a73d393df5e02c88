// Linear prediction by Burg's method, and the resonances its all-pole
// filter has: the formant candidates of a frame.
#pragma once

#include <span>
#include <vector>

namespace tractus::recording {

/// The predictor a[1..order] of `frame`, x[n] ~ sum_k a[k] x[n - k], whose
/// reflection coefficients minimise the forward and backward prediction
/// errors together (Burg). None for a frame without energy or not longer
/// than the order, fewer where a lower order predicts it exactly.
[[nodiscard]] std::vector<double> burg_coefficients(std::span<const double> frame, int order);

/// The roots of z^m - a1 z^(m-1) - ... - am, by simultaneous (Aberth)
/// iteration polished with Newton's steps.
struct Root {
  double real = 0.0;
  double imaginary = 0.0;
};
[[nodiscard]] std::vector<Root> predictor_roots(std::span<const double> coefficients);

/// A resonance of the predictor.
struct Resonance {
  double frequency_hz = 0.0;
  double bandwidth_hz = 0.0;
};

/// The resonances of the predictor's roots in the upper half plane at
/// `rate_hz`, a root outside the unit circle mirrored into it, those between
/// `lowest_hz` and `highest_hz`, by rising frequency.
[[nodiscard]] std::vector<Resonance> resonances(std::span<const Root> roots, double rate_hz,
                                                double lowest_hz, double highest_hz);

}  // namespace tractus::recording
