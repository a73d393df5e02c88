// The TextGrid writer: Praat's long text form line for line, the gaps of an
// interval tier filled, quotes doubled, and a grid that Praat could not
// read refused with the tier and item at fault.
#include "tractus/textgrid.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tractus::utterance {
namespace {

using ::testing::HasSubstr;

// The whole output is compared, so a change in indentation, in line order or in the way numbers
// are written fails here. Praat's format calls a point tier "TextTier" and labels its fields
// number and mark.
TEST(WriteTextGrid, WritesPraatsLongTextFormWithTheGapsFilled) {
  // The times used are exact binary fractions, so their decimal forms are short and carry no
  // rounding noise.
  TextGrid grid{0.0, 1.5, {}};
  // Two intervals become four: 0 to 0.25 is filled before the first and 1 to 1.5 after the last,
  // both with empty text. The two given ones meet at 0.5, so nothing goes between them. Doubling
  // the quotes turns the label into say ""hi"", and the closing quote of the field makes three in
  // a row.
  grid.tiers.emplace_back(IntervalTier{"words", {{0.25, 0.5, "say \"hi\""}, {0.5, 1.0, "é"}}});
  grid.tiers.emplace_back(PointTier{"releases", {{0.375, "T"}}});
  EXPECT_EQ(write_textgrid(grid),
            "File type = \"ooTextFile\"\n"
            "Object class = \"TextGrid\"\n"
            "\n"
            "xmin = 0\n"
            "xmax = 1.5\n"
            "tiers? <exists>\n"
            "size = 2\n"
            "item []:\n"
            "    item [1]:\n"
            "        class = \"IntervalTier\"\n"
            "        name = \"words\"\n"
            "        xmin = 0\n"
            "        xmax = 1.5\n"
            "        intervals: size = 4\n"
            "        intervals [1]:\n"
            "            xmin = 0\n"
            "            xmax = 0.25\n"
            "            text = \"\"\n"
            "        intervals [2]:\n"
            "            xmin = 0.25\n"
            "            xmax = 0.5\n"
            "            text = \"say \"\"hi\"\"\"\n"
            "        intervals [3]:\n"
            "            xmin = 0.5\n"
            "            xmax = 1\n"
            "            text = \"é\"\n"
            "        intervals [4]:\n"
            "            xmin = 1\n"
            "            xmax = 1.5\n"
            "            text = \"\"\n"
            "    item [2]:\n"
            "        class = \"TextTier\"\n"
            "        name = \"releases\"\n"
            "        xmin = 0\n"
            "        xmax = 1.5\n"
            "        points: size = 1\n"
            "        points [1]:\n"
            "            number = 0.375\n"
            "            mark = \"T\"\n");
}

TEST(WriteTextGrid, AnEmptyTierIsOneEmptyIntervalAndNoTierIsAbsent) {
  TextGrid grid{0.0, 2.0, {}};
  // With no tiers the header ends in <absent>, and the same grid is then given a tier for the
  // second half of the test.
  EXPECT_THAT(write_textgrid(grid), HasSubstr("xmax = 2\ntiers? <absent>\n"));
  grid.tiers.emplace_back(IntervalTier{"phones", {}});
  // An interval tier has to cover the whole grid, so one without intervals is written as a single
  // empty interval from 0 to 2.
  EXPECT_THAT(write_textgrid(grid), HasSubstr("intervals: size = 1\n        intervals [1]:\n"
                                              "            xmin = 0\n            xmax = 2\n"
                                              "            text = \"\"\n"));
}

// A grid to be refused and a part of the message expected. The name serves both for printing the
// parameter and as the suffix of the test's name.
struct BadGrid {
  const char* name;
  TextGrid grid;
  const char* message;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BadGrid. Without it a failure would print the parameter as raw bytes.
void PrintTo(const BadGrid& c, std::ostream* os) { *os << c.name; }

// The grid runs from 0 to 1 and the tier is called "phones"; the messages expected for bad
// intervals depend on both.
TextGrid with_intervals(std::vector<TextGridInterval> intervals) {
  TextGrid grid{0.0, 1.0, {}};
  grid.tiers.emplace_back(IntervalTier{"phones", std::move(intervals)});
  return grid;
}

// The same grid with a point tier, named "releases" in the expected messages.
TextGrid with_points(std::vector<TextGridPoint> points) {
  TextGrid grid{0.0, 1.0, {}};
  grid.tiers.emplace_back(PointTier{"releases", std::move(points)});
  return grid;
}

class RefusedGrid : public ::testing::TestWithParam<BadGrid> {};

TEST_P(RefusedGrid, NamesTheTierAndTheItem) {
  try {
    static_cast<void>(write_textgrid(GetParam().grid));
    // FAIL leaves the test at once; a grid that was written has no message to compare.
    FAIL() << "written";
  } catch (const TextGridError& error) {
    EXPECT_THAT(error.what(), HasSubstr(GetParam().message));
  }
}

// Comparisons such as < and >= are false when one side is NaN, so a check that merely looks for a
// bad order would let it through; the nan rows cover that. Inside this namespace the name hides
// the nan function of <cmath>.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// In "overlap" the second interval starts at 0.4, before the first ends at 0.5, and it is the
// later one that is blamed. Two points both at 0.5 are refused too: times must strictly rise.
// Names become part of the test names, so they must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Faults, RefusedGrid,
    ::testing::Values(
        BadGrid{"no_length", TextGrid{1.0, 1.0, {}}, "must end after it starts"},
        BadGrid{"infinite_end", TextGrid{0.0, std::numeric_limits<double>::infinity(), {}},
                "finite"},
        BadGrid{"empty_interval", with_intervals({{0.5, 0.5, "a"}}),
                "tier 'phones', interval 1: it must end after it starts"},
        BadGrid{"overlap", with_intervals({{0.0, 0.5, "a"}, {0.4, 0.6, "b"}}),
                "tier 'phones', interval 2"},
        BadGrid{"past_the_end", with_intervals({{0.5, 1.5, "a"}}), "interval 1"},
        BadGrid{"before_the_start", with_intervals({{-0.5, 0.5, "a"}}), "interval 1"},
        BadGrid{"nan_interval", with_intervals({{nan, 0.5, "a"}}), "interval 1"},
        BadGrid{"points_out_of_order", with_points({{0.5, "a"}, {0.5, "b"}}),
                "tier 'releases', point 2: it must lie within the grid, after the point before"},
        BadGrid{"point_outside", with_points({{2.0, "a"}}), "point 1"},
        BadGrid{"nan_point", with_points({{nan, "a"}}), "point 1"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace tractus::utterance
