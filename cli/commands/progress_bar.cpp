/*
 * Draws a bar that rewrites one terminal line in place. Both ways of showing progress reduce it to
 * a whole percentage, return early when nothing visible has changed, and otherwise draw. Drawing
 * records the percentage, which starts at -1, so the destructor knows whether there is a line to
 * end.
 */
#include "progress_bar.hpp"

#include <algorithm>
#include <array>
#include <cstdio>

namespace tractus::cli {

namespace {
constexpr int bar_width = 40;
// Room for the longest detail of a copy's stages.
constexpr std::size_t detail_width = 24;
}  // namespace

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
  // A total of zero has already returned above, so the division is defined. Truncation keeps 100
  // for the finished signal: 999 of 1000 samples show 99.
  const int percent = static_cast<int>(100 * progress.samples_done / progress.total_samples);
  if (percent == shown_percent_) return;
  std::array<char, 48> seconds{};
  std::snprintf(seconds.data(), seconds.size(), "%.1f of %.1f s",
                static_cast<double>(progress.samples_done) / progress.rate_hz,
                static_cast<double>(progress.total_samples) / progress.rate_hz);
  draw("synthesising", percent, seconds.data());
}

void ProgressBar::show(std::string_view activity, double fraction, std::string_view detail) {
  if (!enabled_) return;
  const int percent = static_cast<int>(100.0 * std::clamp(fraction, 0.0, 1.0));
  // The detail is compared too, since it can change while the percentage stands still.
  if (percent == shown_percent_ && detail == shown_detail_) return;
  shown_detail_ = detail;
  // Padded, so that a shorter detail covers the longer one before it.
  std::string padded(detail);
  padded.resize(std::max(padded.size(), detail_width), ' ');
  draw(activity, percent, padded);
}

void ProgressBar::draw(std::string_view activity, int percent, const std::string& detail) {
  shown_percent_ = percent;
  // 45 percent gives 45 * 40 / 100 = 18 marks; the format pads the rest with spaces.
  const std::string filled(static_cast<std::size_t>(percent * bar_width / 100), '#');
  std::array<char, 160> line{};
  // The carriage return goes back to the line's start, and the precision bounds `activity`, which
  // need not be terminated.
  std::snprintf(line.data(), line.size(), "\r%.*s [%-*s] %3d%%  %s",
                static_cast<int>(activity.size()), activity.data(), bar_width, filled.c_str(),
                percent, detail.c_str());
  terminal_ << line.data() << std::flush;
}

}  // namespace tractus::cli
