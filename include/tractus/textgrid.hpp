// TextGrid files: tiers of labelled intervals over a stretch of time, in the
// long text form that Praat and other phonetic tools read.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace tractus::utterance {

/// A labelled stretch of time, s.
struct TextGridInterval {
  double start_s = 0.0;
  double end_s = 0.0;
  std::string text;
};

/// A named tier of intervals in rising time that do not overlap.
struct TextGridTier {
  std::string name;
  std::vector<TextGridInterval> intervals;
};

/// A TextGrid that cannot be written: a time that is not finite, an
/// interval that ends before it starts, intervals that overlap or lie
/// outside the grid. The message names the tier and the interval.
class TextGridError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

/// The TextGrid of `tiers` from `start_s` to `end_s` as text (UTF-8, LF
/// line ends). Each tier covers the whole grid, as readers require: the
/// time its intervals leave out becomes intervals with empty text, and
/// empty intervals (start equals end) are left out. A quote in a label is
/// written twice. Times are written as the shortest decimals that read back
/// as the same doubles. Throws TextGridError.
[[nodiscard]] std::string write_textgrid(const std::vector<TextGridTier>& tiers, double start_s,
                                         double end_s);

}  // namespace tractus::utterance
