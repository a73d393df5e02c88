// The wide-band spectrogram of a recording, for the pictures of a copy.
#include <algorithm>
#include <cmath>
#include <string>

#include "messages.hpp"
#include "spectrum.hpp"
#include "tractus/recording.hpp"

namespace tractus::recording {

namespace {

// Twice the effective length: the Gaussian window falls to nothing over
// its whole span, of which the middle half carries most of its weight.
constexpr double window_s = 0.010;
// The finest spacing of columns; long recordings get a wider one.
constexpr double time_step_s = 0.005;
// The widest spacing of rows; rounding the transform up to a power of two makes it finer.
constexpr double frequency_step_hz = 20.0;

}  // namespace

// Computes all the power spectra first and converts to decibels afterwards, because the reference
// is the loudest cell of the whole picture. The cells lie column by column, row i of column j at j
// * rows + i, with row 0 at 0 Hz.
Spectrogram spectrogram(std::span<const float> samples, int rate_hz, double highest_hz,
                        std::size_t most_columns) {
  if (const std::string refusal = recording_refusal(samples.size(), rate_hz); !refusal.empty()) {
    throw RecordingError(refusal);
  }
  // Written as a negation so that a NaN is refused as well.
  if (!(highest_hz > 0.0) || most_columns == 0) {
    throw RecordingError(messages::setting_out_of_range(
        most_columns == 0 ? "the spectrogram's columns" : "the spectrogram's highest frequency",
        "above 0", most_columns == 0 ? 0.0 : highest_hz));
  }
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (!std::isfinite(samples[i])) throw RecordingError(messages::sample_not_finite(i));
  }
  const auto rate = static_cast<double>(rate_hz);
  const double duration = static_cast<double>(samples.size()) / rate;
  Spectrogram result;
  // Stretches the step when the columns would not suffice: 10 s in at most 1000 columns gives
  // 0.010 s, while 4000 columns allow 0.0025 and the minimum of 0.005 holds, for 2000 columns.
  result.time_step_s = std::max(time_step_s, duration / static_cast<double>(most_columns));
  result.columns = std::max<std::size_t>(
      1, std::min(most_columns, static_cast<std::size_t>(duration / result.time_step_s)));
  const auto window_length = static_cast<std::size_t>(std::lround(window_s * rate));
  const std::vector<double> window = gaussian_window(window_length);
  // At 16000 Hz the window has 160 samples and the row spacing asks for 800, so the size is 1024
  // and the rows lie 15.625 Hz apart. The size must not be less than the window, which
  // power_spectrum copies whole.
  const std::size_t size = power_of_two_at_least(
      std::max(window_length, static_cast<std::size_t>(rate / frequency_step_hz)));
  result.frequency_step_hz = rate / static_cast<double>(size);
  // The spectrum has size / 2 + 1 values, which bounds the rows. In the same example a highest
  // frequency of 5000 Hz gives 320 + 1 = 321 rows, the added one being 0 Hz.
  result.rows = std::min(size / 2, static_cast<std::size_t>(std::min(highest_hz, rate / 2) /
                                                            result.frequency_step_hz)) +
                1;

  std::vector<double> power(result.columns * result.rows, 0.0);
  std::vector<double> frame(window_length);
  double loudest = 0.0;
  for (std::size_t j = 0; j < result.columns; ++j) {
    const double centre = (static_cast<double>(j) + 0.5) * result.time_step_s * rate;
    const auto first = static_cast<std::ptrdiff_t>(std::lround(centre)) -
                       static_cast<std::ptrdiff_t>(window_length / 2);
    for (std::size_t n = 0; n < window_length; ++n) {
      const std::ptrdiff_t at = first + static_cast<std::ptrdiff_t>(n);
      // Windows at either end reach past the recording; the missing samples count as zero.
      const bool inside = at >= 0 && at < static_cast<std::ptrdiff_t>(samples.size());
      frame[n] = inside ? samples[static_cast<std::size_t>(at)] * window[n] : 0.0;
    }
    const std::vector<double> spectrum = power_spectrum(frame, size);
    for (std::size_t i = 0; i < result.rows; ++i) {
      power[j * result.rows + i] = spectrum[i];
      loudest = std::max(loudest, spectrum[i]);
    }
  }
  result.levels_db.resize(power.size());
  for (std::size_t k = 0; k < power.size(); ++k) {
    // A cell without power gives minus infinity here when others have some, and the maximum below
    // lifts it to spectrogram_floor_db.
    const double level = loudest > 0.0 ? 10.0 * std::log10(power[k] / loudest) : 0.0;
    // Stored in single precision: a picture needs no more.
    result.levels_db[k] = static_cast<float>(std::max(spectrogram_floor_db, level));
  }
  return result;
}

}  // namespace tractus::recording
