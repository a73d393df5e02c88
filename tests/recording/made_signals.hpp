// Signals made for the tests of the recording core: a voice of known F0
// and formants, noises of known spectra, tones.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tractus::recording::test {

constexpr double pi = 3.141592653589793;

/// A vowel: a pulse train at `f0_hz` (each pulse one sample, falling by a
/// one-pole filter into the spectrum of a voice as radiated) through resonators at
/// `formants_hz` with `bandwidths_hz`, scaled to a peak of `peak`.
inline std::vector<float> vowel(double rate_hz, double duration_s, double f0_hz,
                                const std::array<double, 4>& formants_hz,
                                const std::array<double, 4>& bandwidths_hz, double peak = 0.5) {
  const auto count = static_cast<std::size_t>(duration_s * rate_hz);
  std::vector<double> signal(count, 0.0);
  double phase = 0.0;
  for (std::size_t n = 0; n < count; ++n) {
    phase += f0_hz / rate_hz;
    if (phase >= 1.0) {
      phase -= 1.0;
      signal[n] = 1.0;
    }
  }
  // The glottal source falls by 12 dB an octave and the radiation from the
  // lips lifts by 6: together one pole at 100 Hz.
  const double source_pole = std::exp(-2.0 * pi * 100.0 / rate_hz);
  double state = 0.0;
  for (double& value : signal) value = state = value + source_pole * state;
  for (std::size_t i = 0; i < formants_hz.size(); ++i) {
    const double radius = std::exp(-pi * bandwidths_hz[i] / rate_hz);
    const double a1 = 2.0 * radius * std::cos(2.0 * pi * formants_hz[i] / rate_hz);
    const double a2 = -radius * radius;
    const double gain = 1.0 - a1 - a2;  // unit gain at 0 Hz
    double y1 = 0.0;
    double y2 = 0.0;
    for (double& value : signal) {
      const double y = gain * value + a1 * y1 + a2 * y2;
      y2 = y1;
      y1 = y;
      value = y;
    }
  }
  double largest = 0.0;
  for (const double value : signal) largest = std::max(largest, std::abs(value));
  std::vector<float> result(count);
  for (std::size_t n = 0; n < count; ++n)
    result[n] = static_cast<float>(peak * signal[n] / largest);
  return result;
}

/// White noise of standard deviation `level` from a fixed seed (a linear
/// congruential sequence, so every run makes the same noise).
inline std::vector<double> white_noise(std::size_t count, double level, std::uint32_t seed = 1) {
  std::vector<double> noise(count);
  std::uint32_t state = seed;
  for (double& value : noise) {
    // The sum of four uniform numbers is near enough to Gaussian.
    double sum = 0.0;
    for (int k = 0; k < 4; ++k) {
      state = state * 1664525u + 1013904223u;
      sum += static_cast<double>(state) / 4294967296.0 - 0.5;
    }
    value = level * sum * std::sqrt(3.0);
  }
  return noise;
}

/// The noise through a one-pole low pass (negative `pole`: a high pass).
inline std::vector<float> coloured_noise(std::size_t count, double level, double pole) {
  std::vector<double> noise = white_noise(count, level);
  double state = 0.0;
  std::vector<float> result(count);
  for (std::size_t n = 0; n < count; ++n) {
    state = noise[n] + pole * state;
    result[n] = static_cast<float>(state * (1.0 - std::abs(pole)));
  }
  return result;
}

inline std::vector<float> tone(double rate_hz, double duration_s, double hz, double amplitude) {
  std::vector<float> result(static_cast<std::size_t>(duration_s * rate_hz));
  for (std::size_t n = 0; n < result.size(); ++n) {
    result[n] =
        static_cast<float>(amplitude * std::sin(2.0 * pi * hz * static_cast<double>(n) / rate_hz));
  }
  return result;
}

}  // namespace tractus::recording::test
