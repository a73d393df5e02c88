// The TextGrid in Praat's long text form: a header, then per tier its
// class, name, extent and items, each on lines of "key = value".
#include "tractus/textgrid.hpp"

#include <cmath>

#include "decimal_text.hpp"
#include "labels_messages.hpp"

namespace tractus::utterance {

namespace {

// A string as Praat quotes it: in double quotes, each one inside doubled.
std::string quoted(const std::string& text) {
  // The text a"b comes out as "a""b".
  std::string out = "\"";
  for (const char c : text) {
    out += c;
    if (c == '"') out += '"';
  }
  return out + '"';
}

// Writes one grid once: run() moves the text out at the end. The grid is held by reference and
// must outlive the object.
class GridText {
 public:
  explicit GridText(const TextGrid& grid) : grid_(grid) {}

  std::string run() {
    const double start = grid_.start_s;
    const double end = grid_.end_s;
    // The extent is checked first, since the tiers are then measured against it.
    if (!(std::isfinite(start) && std::isfinite(end) && end > start)) {
      throw TextGridError(std::string(labels_messages::grid_times));
    }
    text_ = "File type = \"ooTextFile\"\nObject class = \"TextGrid\"\n\n";
    line(0, "xmin = " + write_decimal(start));
    line(0, "xmax = " + write_decimal(end));
    // Without tiers the text ends here, with neither a size nor an item list.
    if (grid_.tiers.empty()) {
      line(0, "tiers? <absent>");
      return std::move(text_);
    }
    line(0, "tiers? <exists>");
    line(0, "size = " + std::to_string(grid_.tiers.size()));
    line(0, "item []:");
    for (std::size_t k = 0; k < grid_.tiers.size(); ++k) {
      line(1, "item [" + std::to_string(k + 1) + "]:");
      // The type held in the variant picks the write overload, so a new kind of tier needs one of
      // its own.
      std::visit([this](const auto& tier) { write(tier); }, grid_.tiers[k]);
    }
    return std::move(text_);
  }

 private:
  void line(int depth, const std::string& text) {
    // Four spaces for each level of depth.
    text_.append(4 * static_cast<std::size_t>(depth), ' ');
    text_ += text;
    text_ += '\n';
  }

  // Each tier repeats the grid's extent, as tiers carry none of their own here.
  void tier_head(const char* kind, const std::string& name) {
    line(2, std::string("class = \"") + kind + '"');
    line(2, "name = " + quoted(name));
    line(2, "xmin = " + write_decimal(grid_.start_s));
    line(2, "xmax = " + write_decimal(grid_.end_s));
  }

  // The intervals given and the empty ones between them, checked in turn.
  void write(const IntervalTier& tier) {
    // In a grid from 0 to 2 s, a single interval from 0.5 to 1 s becomes three: empty to 0.5, the
    // given one, and empty from 1 to 2. A tier without intervals becomes one empty interval over
    // the whole grid.
    std::vector<TextGridInterval> filled;
    double reached = grid_.start_s;
    for (std::size_t i = 0; i < tier.intervals.size(); ++i) {
      const TextGridInterval& interval = tier.intervals[i];
      // Written as a negated "all hold", so that a NaN time, which fails every comparison, is
      // refused too.
      if (!(interval.start_s >= reached && interval.end_s > interval.start_s &&
            interval.end_s <= grid_.end_s)) {
        // The number counts the intervals as given, from 1, not the filled ones. The throw drops
        // the text built so far, so the caller gets no partial grid.
        throw TextGridError(labels_messages::interval_outside(tier.name, i + 1));
      }
      if (interval.start_s > reached) filled.push_back({reached, interval.start_s, ""});
      filled.push_back(interval);
      reached = interval.end_s;
    }
    if (reached < grid_.end_s) filled.push_back({reached, grid_.end_s, ""});
    tier_head("IntervalTier", tier.name);
    line(2, "intervals: size = " + std::to_string(filled.size()));
    for (std::size_t i = 0; i < filled.size(); ++i) {
      line(2, "intervals [" + std::to_string(i + 1) + "]:");
      line(3, "xmin = " + write_decimal(filled[i].start_s));
      line(3, "xmax = " + write_decimal(filled[i].end_s));
      line(3, "text = " + quoted(filled[i].text));
    }
  }

  // Points are checked before the head is written and need no filling; they may lie exactly on
  // either end of the grid.
  void write(const PointTier& tier) {
    for (std::size_t i = 0; i < tier.points.size(); ++i) {
      const double time = tier.points[i].time_s;
      // Strictly later: two points at the same time are refused.
      const bool after_previous = i == 0 || time > tier.points[i - 1].time_s;
      if (!(time >= grid_.start_s && time <= grid_.end_s && after_previous)) {
        throw TextGridError(labels_messages::point_outside(tier.name, i + 1));
      }
    }
    tier_head("TextTier", tier.name);
    line(2, "points: size = " + std::to_string(tier.points.size()));
    for (std::size_t i = 0; i < tier.points.size(); ++i) {
      line(2, "points [" + std::to_string(i + 1) + "]:");
      line(3, "number = " + write_decimal(tier.points[i].time_s));
      line(3, "mark = " + quoted(tier.points[i].mark));
    }
  }

  const TextGrid& grid_;
  std::string text_;
};

}  // namespace

// Throws TextGridError for times that do not fit the grid.
std::string write_textgrid(const TextGrid& grid) { return GridText(grid).run(); }

}  // namespace tractus::utterance
