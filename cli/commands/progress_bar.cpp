#include "progress_bar.hpp"

#include <array>
#include <cstdio>

namespace tractus::cli {

namespace {
constexpr int bar_width = 40;
}

ProgressBar::ProgressBar(std::ostream& terminal, bool enabled)
    : terminal_(terminal), enabled_(enabled) {}

ProgressBar::~ProgressBar() {
  if (shown_percent_ >= 0) terminal_ << '\n' << std::flush;
}

void ProgressBar::show(const synthesis::SynthesisProgress& progress) {
  // The shortest signal is counted in samples at 10 kHz: 3 s at any rate.
  if (!enabled_ || progress.total_samples * static_cast<std::size_t>(synthesis::output_rate_hz) <
                       shortest_signal_with_bar * static_cast<std::size_t>(progress.rate_hz)) {
    return;
  }
  const int percent = static_cast<int>(100 * progress.samples_done / progress.total_samples);
  if (percent == shown_percent_) return;
  shown_percent_ = percent;
  const int filled = percent * bar_width / 100;
  std::array<char, 96> line{};
  std::snprintf(line.data(), line.size(), "\rsynthesising [%-*s] %3d%%  %.1f of %.1f s", bar_width,
                std::string(static_cast<std::size_t>(filled), '#').c_str(), percent,
                static_cast<double>(progress.samples_done) / progress.rate_hz,
                static_cast<double>(progress.total_samples) / progress.rate_hz);
  terminal_ << line.data() << std::flush;
}

}  // namespace tractus::cli
