/*
 * Writes tiers of timed labels as the text of a TextGrid. write_textgrid() checks the limits of
 * the grid, then passes each tier through tiled(), which refuses misplaced intervals and fills the
 * gaps, and writes the result with items counted from 1. Every tier repeats the limits of the
 * whole grid. Bad times raise TextGridError, so no partial text is returned.
 */
#include "tractus/textgrid.hpp"

#include <cmath>
#include <cstddef>

#include "decimal_text.hpp"

namespace tractus::utterance {

namespace {

// "a ""quoted"" word": the text between quotes, a quote written twice.
std::string quoted(const std::string& text) {
  // The text say "hi" becomes "say ""hi""". Without the doubling, a quote inside a label would end
  // the string early.
  std::string result = "\"";
  for (const char c : text) {
    if (c == '"') result += '"';
    result += c;
  }
  return result + '"';
}

std::string interval_place(const TextGridTier& tier, std::size_t index) {
  // Counts from 1 in the tier as it was given. The number in the written file can be higher, since
  // fillers are added there.
  return "tier '" + tier.name + "', interval " + std::to_string(index + 1);
}

// The tier's intervals with the gaps between them (and before the first and
// after the last) filled by empty ones, so that they tile the grid.
std::vector<TextGridInterval> tiled(const TextGridTier& tier, double start_s, double end_s) {
  std::vector<TextGridInterval> intervals;
  // The end of what is covered so far. Intervals must come in order of time, as each is compared
  // only with this point.
  double reached = start_s;
  for (std::size_t i = 0; i < tier.intervals.size(); ++i) {
    const TextGridInterval& interval = tier.intervals[i];
    // This check comes first because comparisons with NaN are false, and a NaN would pass all the
    // tests below.
    if (!std::isfinite(interval.start_s) || !std::isfinite(interval.end_s)) {
      throw TextGridError(interval_place(tier, i) + ": its times must be finite");
    }
    if (interval.end_s < interval.start_s) {
      throw TextGridError(interval_place(tier, i) + " ends before it starts");
    }
    if (interval.start_s < reached) {
      throw TextGridError(interval_place(tier, i) +
                          (i == 0 ? " starts before the grid" : " overlaps the one before"));
    }
    if (interval.end_s > end_s)
      throw TextGridError(interval_place(tier, i) + " ends after the grid");
    // An interval without length is dropped, but only after the checks, so a misplaced one is
    // still refused.
    if (interval.end_s == interval.start_s) continue;
    if (interval.start_s > reached) intervals.push_back({reached, interval.start_s, {}});
    intervals.push_back(interval);
    reached = interval.end_s;
  }
  // In a grid from 0 to 2, one interval from 0.5 to 1 gives three: 0 to 0.5, 0.5 to 1 and 1 to 2.
  // A tier without intervals gives one empty interval over the whole grid.
  if (reached < end_s) intervals.push_back({reached, end_s, {}});
  return intervals;
}

}  // namespace

std::string write_textgrid(const std::vector<TextGridTier>& tiers, double start_s, double end_s) {
  if (!std::isfinite(start_s) || !std::isfinite(end_s) || !(end_s > start_s)) {
    throw TextGridError("a TextGrid must end after it starts, at finite times");
  }
  const std::string xmin = write_decimal(start_s);
  const std::string xmax = write_decimal(end_s);
  std::string text = "File type = \"ooTextFile\"\nObject class = \"TextGrid\"\n\n";
  text += "xmin = " + xmin + "\nxmax = " + xmax + "\ntiers? <exists>\n";
  text += "size = " + std::to_string(tiers.size()) + "\nitem []:\n";
  for (std::size_t t = 0; t < tiers.size(); ++t) {
    const std::vector<TextGridInterval> intervals = tiled(tiers[t], start_s, end_s);
    text += "    item [" + std::to_string(t + 1) + "]:\n";
    text += "        class = \"IntervalTier\"\n";
    text += "        name = " + quoted(tiers[t].name) + "\n";
    text += "        xmin = ";
    text += xmin;
    text += "\n        xmax = ";
    text += xmax;
    text += "\n";
    // The size is that of the filled list, so it matches the entries written below.
    text += "        intervals: size = " + std::to_string(intervals.size()) + "\n";
    for (std::size_t i = 0; i < intervals.size(); ++i) {
      text += "        intervals [" + std::to_string(i + 1) + "]:\n";
      text += "            xmin = " + write_decimal(intervals[i].start_s) + "\n";
      text += "            xmax = " + write_decimal(intervals[i].end_s) + "\n";
      text += "            text = " + quoted(intervals[i].text) + "\n";
    }
  }
  return text;
}

}  // namespace tractus::utterance
