// A progress bar on a terminal for long syntheses.
#pragma once

#include <ostream>
#include <string>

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

 private:
  std::ostream& terminal_;
  bool enabled_;
  int shown_percent_ = -1;
};

}  // namespace tractus::cli
