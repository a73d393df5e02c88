#include "burg_lpc.hpp"

#include <algorithm>
#include <cmath>
#include <complex>

namespace tractus::recording {

namespace {

constexpr double pi = 3.141592653589793;
constexpr int most_iterations = 200;
constexpr int polish_steps = 3;

using Complex = std::complex<double>;

// The polynomial z^m - a1 z^(m-1) - ... - am and its derivative at z, by
// Horner's scheme.
std::pair<Complex, Complex> value_and_slope(std::span<const double> a, Complex z) {
  Complex value(1.0, 0.0);
  Complex slope(0.0, 0.0);
  for (const double coefficient : a) {
    slope = slope * z + value;
    value = value * z - coefficient;
  }
  return {value, slope};
}

}  // namespace

std::vector<double> burg_coefficients(std::span<const double> frame, int order) {
  const std::size_t n = frame.size();
  const auto m = static_cast<std::size_t>(order);
  std::vector<double> a(m, 0.0);
  if (n <= m) return {};
  double energy = 0.0;
  for (const double value : frame) energy += value * value;
  if (!(energy > 0.0)) return {};
  // Forward and backward prediction errors of the current order.
  std::vector<double> forward(frame.begin(), frame.end());
  std::vector<double> backward(frame.begin(), frame.end());
  std::vector<double> previous(m, 0.0);
  for (std::size_t i = 0; i < m; ++i) {
    double numerator = 0.0;
    double denominator = 0.0;
    for (std::size_t j = i + 1; j < n; ++j) {
      numerator += forward[j] * backward[j - 1];
      denominator += forward[j] * forward[j] + backward[j - 1] * backward[j - 1];
    }
    // The errors vanish: the frame is predicted exactly by the order so
    // far, and higher orders would only add roots at the origin.
    if (!(denominator > 0.0)) {
      a.resize(i);
      break;
    }
    const double reflection = 2.0 * numerator / denominator;
    // The predictor of order i + 1 by Levinson's recursion.
    previous = a;
    a[i] = reflection;
    for (std::size_t k = 0; k < i; ++k) a[k] = previous[k] - reflection * previous[i - 1 - k];
    for (std::size_t j = n - 1; j > i; --j) {
      const double f = forward[j];
      forward[j] = f - reflection * backward[j - 1];
      backward[j] = backward[j - 1] - reflection * f;
    }
  }
  return a;
}

std::vector<Root> predictor_roots(std::span<const double> coefficients) {
  const std::size_t m = coefficients.size();
  std::vector<Root> result;
  if (m == 0) return result;
  // Starting points on a circle inside the unit circle, turned off the real
  // axis so that no two start symmetric about it.
  std::vector<Complex> z(m);
  for (std::size_t k = 0; k < m; ++k) {
    z[k] =
        std::polar(0.9, 2.0 * pi * (static_cast<double>(k) + 0.25) / static_cast<double>(m) + 0.4);
  }
  for (int iteration = 0; iteration < most_iterations; ++iteration) {
    double largest_step = 0.0;
    for (std::size_t k = 0; k < m; ++k) {
      const auto [value, slope] = value_and_slope(coefficients, z[k]);
      if (value == Complex(0.0, 0.0)) continue;
      const Complex newton = value / slope;
      Complex repulsion(0.0, 0.0);
      for (std::size_t j = 0; j < m; ++j) {
        if (j != k) repulsion += 1.0 / (z[k] - z[j]);
      }
      const Complex step = newton / (1.0 - newton * repulsion);
      z[k] -= step;
      largest_step = std::max(largest_step, std::abs(step));
    }
    if (largest_step < 1e-14) break;
  }
  for (Complex& root : z) {
    for (int step = 0; step < polish_steps; ++step) {
      const auto [value, slope] = value_and_slope(coefficients, root);
      if (std::abs(slope) == 0.0) break;
      root -= value / slope;
    }
    result.push_back({root.real(), root.imag()});
  }
  return result;
}

std::vector<Resonance> resonances(std::span<const Root> roots, double rate_hz, double lowest_hz,
                                  double highest_hz) {
  std::vector<Resonance> found;
  for (const Root& root : roots) {
    if (!(root.imaginary > 0.0)) continue;
    Complex z(root.real, root.imaginary);
    // A root outside the unit circle would be an unstable pole; its mirror
    // image gives the same magnitude response.
    if (std::abs(z) > 1.0) z = 1.0 / std::conj(z);
    const double frequency = std::arg(z) * rate_hz / (2.0 * pi);
    const double bandwidth = -std::log(std::abs(z)) * rate_hz / pi;
    if (frequency >= lowest_hz && frequency <= highest_hz) found.push_back({frequency, bandwidth});
  }
  std::sort(found.begin(), found.end(),
            [](const Resonance& a, const Resonance& b) { return a.frequency_hz < b.frequency_hz; });
  return found;
}

}  // namespace tractus::recording
