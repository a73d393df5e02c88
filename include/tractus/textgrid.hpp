// Praat's TextGrid: labelled stretches and instants of a sound, in tiers,
// written in the text form Praat reads ("ooTextFile"), so that a sound and
// its labels open together in Praat's editor. Times are in seconds, as
// Praat counts them on the sound.
#pragma once

#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace tractus::utterance {

/// A stretch [start_s, end_s) of an interval tier and its text (UTF-8).
struct TextGridInterval {
  double start_s = 0.0;
  double end_s = 0.0;
  std::string text;
  bool operator==(const TextGridInterval&) const = default;
};

/// An instant of a point tier and its mark (UTF-8).
struct TextGridPoint {
  double time_s = 0.0;
  std::string mark;
  bool operator==(const TextGridPoint&) const = default;
};

/// A tier of stretches: the intervals given, in time order and apart; the
/// writer fills the time between them with intervals of empty text, since
/// Praat's tiers cover the whole grid.
struct IntervalTier {
  std::string name;
  std::vector<TextGridInterval> intervals;
};

/// A tier of instants ("TextTier" in Praat), in time order.
struct PointTier {
  std::string name;
  std::vector<TextGridPoint> points;
};

using TextGridTier = std::variant<IntervalTier, PointTier>;

struct TextGrid {
  double start_s = 0.0;
  double end_s = 0.0;
  std::vector<TextGridTier> tiers;
};

/// The grid, or one of its tiers, cannot be written: the message names the
/// tier and the interval or point (from 1) at fault.
class TextGridError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

/// The grid as Praat writes a TextGrid in its long text form: every
/// interval tier with the gaps filled, a `"` of a text doubled. Throws
/// TextGridError for a grid whose end is not after its start, a time that
/// is not finite or lies outside the grid, an interval that does not end
/// after it starts or starts before the one before it ends, or a point not
/// after the one before it.
[[nodiscard]] std::string write_textgrid(const TextGrid& grid);

}  // namespace tractus::utterance
