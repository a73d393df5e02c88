// A progress bar on a terminal for long syntheses and copies.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "tractus/synthesis.hpp"

namespace tractus::cli {

/// Signals shorter than this (3 s at 10 kHz) finish too soon for a bar.
inline constexpr std::size_t shortest_signal_with_bar = 30000;

class ProgressBar {
 public:
  /// A bar on `terminal` when `enabled` and the signal is long enough;
  /// otherwise it stays silent.
  ProgressBar(std::ostream& terminal, bool enabled);
  /// Ends the line of a bar that was drawn.
  ~ProgressBar();
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  /// Redraws the bar when the percentage has changed.
  void show(const synthesis::SynthesisProgress& progress);

  /// Draws "<activity> [####    ]  45%  <detail>" when the percentage or
  /// the detail has changed; `fraction` is clamped to 0..1.
  void show(std::string_view activity, double fraction, std::string_view detail);

 private:
  void draw(std::string_view activity, int percent, const std::string& detail);

  std::ostream& terminal_;
  bool enabled_;
  int shown_percent_ = -1;
  std::string shown_detail_;
};

}  // namespace tractus::cli
