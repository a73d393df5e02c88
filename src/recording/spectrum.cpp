/*
 * Supplies the Fourier transform, what is built on it, and the tapering windows that the pitch,
 * resampling and spectrogram code use. power_spectrum and autocorrelation copy their frame into a
 * zero-padded complex buffer and transform that in place, so the caller's samples stay untouched.
 * The transform works for power-of-two lengths, which power_of_two_at_least provides, and its
 * inverse is left unscaled. Nothing is kept between calls.
 */
#include "spectrum.hpp"

#include <algorithm>
#include <cmath>

namespace tractus::recording {

namespace {

constexpr double pi = 3.141592653589793;

// The modified Bessel function of the first kind and order 0, by its power
// series, whose terms (x/2)^2k / (k!)^2 fall fast enough for the beta of a
// window (up to about 30).
double bessel_i0(double x) {
  // Each term follows from the one before by a factor of (x/2)^2 / k^2, so no factorial is formed
  // that could overflow. The loop ends once a term no longer changes the sum in double precision.
  const double quarter_square = 0.25 * x * x;
  double term = 1.0;
  double sum = 1.0;
  for (int k = 1; k < 200 && term > 1e-17 * sum; ++k) {
    term *= quarter_square / (static_cast<double>(k) * static_cast<double>(k));
    sum += term;
  }
  return sum;
}

}  // namespace

// Gives 1 for 0 and 1, keeps exact powers and rounds others up: 800 becomes 1024.
std::size_t power_of_two_at_least(std::size_t count) {
  std::size_t size = 1;
  while (size < count) size *= 2;
  return size;
}

// Transforms in place; the length must be a power of two, since the spans double and the
// reordering works on its bits. The inverse differs in the sign of the angle and does not divide
// by n, so forward then inverse yields n times the input.
void fourier_transform(std::vector<std::complex<double>>& values, bool inverse) {
  const std::size_t n = values.size();
  // Bit-reversed order, then butterflies of doubling span.
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    // Adds one to j with its bits mirrored: the carry runs from the top bit down. For n = 8, j
    // goes 4, 2, 6, 1, 5, 3, 7.
    std::size_t bit = n >> 1;
    for (; (j & bit) != 0; bit >>= 1) j ^= bit;
    j ^= bit;
    // Swaps on one side of the pair only; doing it for both would undo the exchange.
    if (i < j) std::swap(values[i], values[j]);
  }
  const double sign = inverse ? 1.0 : -1.0;
  for (std::size_t span = 2; span <= n; span *= 2) {
    const double angle = sign * 2.0 * pi / static_cast<double>(span);
    const std::complex<double> step(std::cos(angle), std::sin(angle));
    for (std::size_t start = 0; start < n; start += span) {
      std::complex<double> twiddle(1.0, 0.0);
      for (std::size_t k = 0; k < span / 2; ++k) {
        const std::complex<double> even = values[start + k];
        const std::complex<double> odd = values[start + k + span / 2] * twiddle;
        values[start + k] = even + odd;
        values[start + k + span / 2] = even - odd;
        twiddle *= step;
      }
    }
  }
}

// Returns the squared magnitudes from 0 Hz to the Nyquist frequency; the upper half of a real
// signal's spectrum mirrors them. `size` must be a power of two and at least the frame's length,
// or the copy would run past the buffer.
std::vector<double> power_spectrum(std::span<const double> frame, std::size_t size) {
  std::vector<std::complex<double>> values(size);
  std::copy(frame.begin(), frame.end(), values.begin());
  fourier_transform(values);
  std::vector<double> power(size / 2 + 1);
  for (std::size_t k = 0; k < power.size(); ++k) power[k] = std::norm(values[k]);
  return power;
}

// Transforms the power spectrum back, which gives the sums of products at every lag at once. They
// are not normalised: lag 0 holds the frame's energy.
std::vector<double> autocorrelation(std::span<const double> frame, std::size_t max_lag) {
  // Zero padding past the frame plus the longest lag keeps the circular
  // correlation of the transform from wrapping onto the lags asked for.
  const std::size_t size = power_of_two_at_least(frame.size() + max_lag + 1);
  std::vector<std::complex<double>> values(size);
  std::copy(frame.begin(), frame.end(), values.begin());
  fourier_transform(values);
  for (std::complex<double>& value : values) value = std::norm(value);
  fourier_transform(values, true);
  std::vector<double> lags(max_lag + 1);
  for (std::size_t lag = 0; lag <= max_lag; ++lag) {
    // Makes up for the unscaled inverse. The imaginary parts are rounding residue, as the power
    // spectrum of a real frame is symmetric.
    lags[lag] = values[lag].real() / static_cast<double>(size);
  }
  return lags;
}

std::vector<double> hann_window(std::size_t count) {
  std::vector<double> window(count);
  for (std::size_t n = 0; n < count; ++n) {
    // The zeros of the curve fall one step outside the window, so no sample is lost to a zero
    // weight: three samples get 0.5, 1, 0.5.
    window[n] = 0.5 - 0.5 * std::cos(2.0 * pi * (static_cast<double>(n) + 1.0) /
                                     (static_cast<double>(count) + 1.0));
  }
  return window;
}

std::vector<double> gaussian_window(std::size_t count) {
  std::vector<double> window(count);
  const double edge = std::exp(-12.0);
  const double last = count > 1 ? static_cast<double>(count - 1) : 1.0;
  for (std::size_t n = 0; n < count; ++n) {
    const double u = static_cast<double>(n) / last - 0.5;
    // The bare Gaussian is exp(-12) at the ends, where u is -0.5 or 0.5. Subtracting that and
    // rescaling brings the ends to exactly 0 while the centre stays at 1.
    window[n] = (std::exp(-48.0 * u * u) - edge) / (1.0 - edge);
  }
  return window;
}

std::vector<double> kaiser_window(std::size_t count, double beta) {
  std::vector<double> window(count);
  const double scale = 1.0 / bessel_i0(beta);
  const double last = count > 1 ? static_cast<double>(count - 1) : 1.0;
  for (std::size_t n = 0; n < count; ++n) {
    const double u = 2.0 * static_cast<double>(n) / last - 1.0;
    // The scale makes the centre 1, and the ends fall to 1 / I0(beta). The maximum keeps rounding
    // from putting a negative number under the root.
    window[n] = bessel_i0(beta * std::sqrt(std::max(0.0, 1.0 - u * u))) * scale;
  }
  return window;
}

}  // namespace tractus::recording
