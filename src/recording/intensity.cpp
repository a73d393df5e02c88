/*
 * Measures each frame's level as a weighted variance, converted to decibels. One window serves all
 * frames and slides along the signal; frames are computed independently, so none depends on an
 * earlier one.
 */
#include "intensity.hpp"

#include <algorithm>
#include <cmath>

#include "spectrum.hpp"

namespace tractus::recording {

namespace {

// The window spans 3.2 periods of the lowest F0 whose periodicity should
// not show in the level: 32 ms for 100 Hz.
constexpr double window_s = 3.2 / 100.0;
constexpr double kaiser_beta = 20.0;
constexpr double reference_pressure_squared = 4e-10;  // (2e-5 Pa)^2

}  // namespace

std::vector<double> intensity_track(std::span<const double> signal, double rate_hz,
                                    std::size_t frame_count, double step_s) {
  // Setting the lowest bit makes the length odd, so that one sample is the exact centre: 513 at
  // 16000 Hz, with 256 on either side.
  const auto count = static_cast<std::size_t>(std::ceil(window_s * rate_hz)) | 1U;
  const std::vector<double> window = kaiser_window(count, kaiser_beta);
  std::vector<double> levels(frame_count, lowest_intensity_db);
  const auto half = static_cast<std::ptrdiff_t>(count / 2);
  for (std::size_t k = 0; k < frame_count; ++k) {
    const auto centre = static_cast<std::ptrdiff_t>(
        std::llround((static_cast<double>(k) + 0.5) * step_s * rate_hz));
    double weight = 0.0;
    double sum = 0.0;
    double square_sum = 0.0;
    for (std::size_t n = 0; n < count; ++n) {
      const std::ptrdiff_t i = centre - half + static_cast<std::ptrdiff_t>(n);
      // Samples outside the signal add no weight either, so a frame at the edge is averaged over
      // what it covers instead of being pulled towards zero.
      if (i < 0 || i >= static_cast<std::ptrdiff_t>(signal.size())) continue;
      const double value = signal[static_cast<std::size_t>(i)];
      weight += window[n];
      sum += window[n] * value;
      square_sum += window[n] * value * value;
    }
    if (!(weight > 0.0)) continue;
    const double mean = sum / weight;
    // Rounding can leave the difference slightly negative for a nearly constant frame. Zero power
    // skips the logarithm and keeps the prefilled lowest level.
    const double power = std::max(0.0, square_sum / weight - mean * mean);
    if (power > 0.0) {
      levels[k] =
          std::max(lowest_intensity_db, 10.0 * std::log10(power / reference_pressure_squared));
    }
  }
  return levels;
}

}  // namespace tractus::recording
