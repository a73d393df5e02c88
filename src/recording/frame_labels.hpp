// Which frames are silence, and the spectral centroid of a noise.
#pragma once

#include <span>
#include <vector>

namespace tractus::recording {

/// The intensity below which a frame is silence: `range_db` below the
/// loudest frame, or `floor_margin_db` above the noise floor (the level
/// that 5% of the frames are below) where that lies higher. The floor is
/// taken at most 30 dB below the loudest frame, so that a recording with no
/// pause in it does not count its quieter sounds as silence.
[[nodiscard]] double silence_threshold_db(std::span<const double> intensities_db, double range_db,
                                          double floor_margin_db);

/// The power-weighted mean frequency of the spectrum of `window_s` of the
/// signal around `centre_s` (Hann window, mean taken out), over the bins
/// from `lowest_hz` to half the rate; NaN for a frame without energy there.
[[nodiscard]] double spectral_centroid(std::span<const double> signal, double rate_hz,
                                       double centre_s, double window_s, double lowest_hz);

}  // namespace tractus::recording
