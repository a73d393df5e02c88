// A signal brought to another rate by band-limited interpolation.
#pragma once

#include <span>
#include <vector>

namespace tractus::recording {

/// `signal` at `from_hz` resampled to `to_hz`: each new sample is the
/// signal interpolated by a Kaiser-windowed sinc whose cut-off lies just
/// below the lower of the two Nyquist frequencies, so that nothing above
/// the new one folds down. Sample n of the result lies at n / to_hz s, as
/// sample n of the signal lies at n / from_hz s. The same rate returns the
/// signal as it is.
[[nodiscard]] std::vector<double> resample(std::span<const double> signal, double from_hz,
                                           double to_hz);

}  // namespace tractus::recording
