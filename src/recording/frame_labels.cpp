/*
 * Derives two measures that share no state. The silence threshold needs the levels of the whole
 * recording at once, since it ranks a sorted copy of them; the centroid looks at one stretch of
 * the signal, taken through a windowed power spectrum.
 */
#include "frame_labels.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "spectrum.hpp"

namespace tractus::recording {

namespace {

constexpr double floor_percentile = 0.05;
constexpr double deepest_floor_db = 30.0;

}  // namespace

double silence_threshold_db(std::span<const double> intensities_db, double range_db,
                            double floor_margin_db) {
  std::vector<double> sorted(intensities_db.begin(), intensities_db.end());
  std::sort(sorted.begin(), sorted.end());
  // Needs at least one level: back() of an empty vector is undefined.
  const double loudest = sorted.back();
  const auto at =
      static_cast<std::size_t>(floor_percentile * static_cast<double>(sorted.size() - 1));
  // With a loudest frame at 80 dB and the 5% level at 70, the floor becomes 50; a margin of 10 and
  // a range of 25 then give max(55, 60) = 60.
  const double noise_floor = std::min(sorted[at], loudest - deepest_floor_db);
  return std::max(loudest - range_db, noise_floor + floor_margin_db);
}

double spectral_centroid(std::span<const double> signal, double rate_hz, double centre_s,
                         double window_s, double lowest_hz) {
  const auto count = static_cast<std::size_t>(std::ceil(window_s * rate_hz));
  // Signed, because a window centred near the start begins before sample 0; samples beyond either
  // end stay zero and still count in the mean.
  const auto first = static_cast<std::ptrdiff_t>(
      std::llround(centre_s * rate_hz - 0.5 * static_cast<double>(count)));
  std::vector<double> frame(count, 0.0);
  double mean = 0.0;
  for (std::size_t n = 0; n < count; ++n) {
    const std::ptrdiff_t i = first + static_cast<std::ptrdiff_t>(n);
    if (i >= 0 && i < static_cast<std::ptrdiff_t>(signal.size())) {
      frame[n] = signal[static_cast<std::size_t>(i)];
    }
    mean += frame[n];
  }
  mean /= static_cast<double>(count);
  const std::vector<double> window = hann_window(count);
  for (std::size_t n = 0; n < count; ++n) frame[n] = (frame[n] - mean) * window[n];
  const std::size_t size = power_of_two_at_least(count);
  const std::vector<double> power = power_spectrum(frame, size);
  double weighted = 0.0;
  double total = 0.0;
  for (std::size_t k = 0; k < power.size(); ++k) {
    // Bins are spaced by the transform's size, not by the window's length, which may be smaller.
    const double frequency = static_cast<double>(k) * rate_hz / static_cast<double>(size);
    if (frequency < lowest_hz) continue;
    weighted += frequency * power[k];
    total += power[k];
  }
  return total > 0.0 ? weighted / total : std::numeric_limits<double>::quiet_NaN();
}

}  // namespace tractus::recording
