// The discrete Fourier transform of a frame, and the windows the frame
// analyses weigh their samples with.
#pragma once

#include <complex>
#include <cstddef>
#include <span>
#include <vector>

namespace tractus::recording {

/// The smallest power of two that is at least `count` (1 for 0).
[[nodiscard]] std::size_t power_of_two_at_least(std::size_t count);

/// Transforms `values` in place (its size a power of two): the forward
/// transform, X[k] = sum x[n] exp(-2 pi i k n / N), or with `inverse` the
/// backward one without the 1/N.
void fourier_transform(std::vector<std::complex<double>>& values, bool inverse = false);

/// The power |X[k]|^2 of bins 0..N/2 of the real `frame` zero-padded to
/// `size` points (a power of two, at least the frame's length).
[[nodiscard]] std::vector<double> power_spectrum(std::span<const double> frame, std::size_t size);

/// The autocorrelation sum_n x[n] x[n + lag] of `frame` for lags
/// 0..max_lag, by way of its power spectrum.
[[nodiscard]] std::vector<double> autocorrelation(std::span<const double> frame,
                                                  std::size_t max_lag);

/// A Hann window of `count` points, zero just outside its ends.
[[nodiscard]] std::vector<double> hann_window(std::size_t count);

/// The Gaussian window of the formant analysis: exp(-48 (n/(N-1) - 1/2)^2)
/// lowered and rescaled to reach 0 at its ends and 1 in its middle.
[[nodiscard]] std::vector<double> gaussian_window(std::size_t count);

/// A Kaiser window of `count` points with shape `beta`: I0(beta sqrt(1 -
/// u^2)) / I0(beta), u from -1 to 1.
[[nodiscard]] std::vector<double> kaiser_window(std::size_t count, double beta);

}  // namespace tractus::recording
