#include "resampling.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "spectrum.hpp"

namespace tractus::recording {

namespace {

constexpr double pi = 3.141592653589793;
// The cut-off as a share of the lower Nyquist frequency: the filter's
// transition band lies below it, not across it.
constexpr double cutoff_share = 1.0;
// Zero crossings of the sinc on each side of the centre: 16 give a
// stopband some 80 dB down with the Kaiser window's beta of 8.
constexpr double zero_crossings = 64.0;
constexpr double kaiser_beta = 8.0;
// Kernel points per input sample of the table that the interpolation
// reads, linearly between neighbours.
constexpr std::size_t table_resolution = 256;

}  // namespace

std::vector<double> resample(std::span<const double> signal, double from_hz, double to_hz) {
  if (from_hz == to_hz) return {signal.begin(), signal.end()};
  // Cut-off in cycles per input sample.
  const double cutoff = 0.5 * cutoff_share * std::min(1.0, to_hz / from_hz);
  const double half_width = zero_crossings / (2.0 * cutoff);  // input samples
  const auto table_size = static_cast<std::size_t>(std::ceil(half_width * table_resolution)) + 2;
  // The kernel's right half: 2 fc sinc(2 fc d) times the window, at
  // d = i / table_resolution input samples.
  const std::vector<double> window = kaiser_window(2 * table_size - 1, kaiser_beta);
  std::vector<double> kernel(table_size);
  for (std::size_t i = 0; i < table_size; ++i) {
    const double d = static_cast<double>(i) / table_resolution;
    const double x = 2.0 * cutoff * d;
    const double sinc = i == 0 ? 1.0 : std::sin(pi * x) / (pi * x);
    const double taper = d <= half_width ? window[table_size - 1 + i] : 0.0;
    kernel[i] = 2.0 * cutoff * sinc * taper;
  }
  const auto kernel_at = [&](double d) {
    const double position = std::abs(d) * table_resolution;
    const auto below = static_cast<std::size_t>(position);
    if (below + 1 >= table_size) return 0.0;
    const double share = position - static_cast<double>(below);
    return kernel[below] + share * (kernel[below + 1] - kernel[below]);
  };

  const auto count =
      static_cast<std::size_t>(std::floor(static_cast<double>(signal.size()) * to_hz / from_hz));
  std::vector<double> result(std::max<std::size_t>(count, 1));
  const auto last = static_cast<std::ptrdiff_t>(signal.size()) - 1;
  for (std::size_t n = 0; n < result.size(); ++n) {
    const double t = static_cast<double>(n) * from_hz / to_hz;  // in input samples
    const auto first =
        std::max<std::ptrdiff_t>(0, static_cast<std::ptrdiff_t>(std::ceil(t - half_width)));
    const auto end =
        std::min<std::ptrdiff_t>(last, static_cast<std::ptrdiff_t>(std::floor(t + half_width)));
    double sum = 0.0;
    for (std::ptrdiff_t i = first; i <= end; ++i) {
      sum += signal[static_cast<std::size_t>(i)] * kernel_at(t - static_cast<double>(i));
    }
    result[n] = sum;
  }
  return result;
}

}  // namespace tractus::recording
