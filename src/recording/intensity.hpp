// The intensity of a signal over time, as a sound level meter with a
// window of a few pitch periods shows it.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace tractus::recording {

/// The lowest intensity reported, dB: a frame of zeros.
inline constexpr double lowest_intensity_db = -100.0;

/// The intensity (dB re 2e-5, the samples read as pascals) of frames
/// centred at (k + 1/2) x step_s: the mean square, with the weighted mean
/// taken out, under a Kaiser window (beta 20) of 3.2 periods of 100 Hz.
[[nodiscard]] std::vector<double> intensity_track(std::span<const double> signal, double rate_hz,
                                                  std::size_t frame_count, double step_s);

}  // namespace tractus::recording
