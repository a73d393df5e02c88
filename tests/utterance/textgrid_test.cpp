// The TextGrid writer: the long text form, tiers tiled over the whole grid,
// and the intervals it refuses.
#include "tractus/textgrid.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace tractus::utterance {
namespace {

TEST(TextGrid, WritesTheLongFormWithTheGapsFilled) {
  const std::vector<TextGridTier> tiers{
      {"labels", {{0.1, 0.25, "voiced"}, {0.25, 0.3, "say \"ah\""}}},
      {"empty", {}},
  };
  EXPECT_EQ(write_textgrid(tiers, 0.0, 0.5),
            "File type = \"ooTextFile\"\n"
            "Object class = \"TextGrid\"\n"
            "\n"
            "xmin = 0\n"
            "xmax = 0.5\n"
            "tiers? <exists>\n"
            "size = 2\n"
            "item []:\n"
            "    item [1]:\n"
            "        class = \"IntervalTier\"\n"
            "        name = \"labels\"\n"
            "        xmin = 0\n"
            "        xmax = 0.5\n"
            "        intervals: size = 4\n"
            "        intervals [1]:\n"
            "            xmin = 0\n"
            "            xmax = 0.1\n"
            "            text = \"\"\n"
            "        intervals [2]:\n"
            "            xmin = 0.1\n"
            "            xmax = 0.25\n"
            "            text = \"voiced\"\n"
            "        intervals [3]:\n"
            "            xmin = 0.25\n"
            "            xmax = 0.3\n"
            "            text = \"say \"\"ah\"\"\"\n"
            "        intervals [4]:\n"
            "            xmin = 0.3\n"
            "            xmax = 0.5\n"
            "            text = \"\"\n"
            "    item [2]:\n"
            "        class = \"IntervalTier\"\n"
            "        name = \"empty\"\n"
            "        xmin = 0\n"
            "        xmax = 0.5\n"
            "        intervals: size = 1\n"
            "        intervals [1]:\n"
            "            xmin = 0\n"
            "            xmax = 0.5\n"
            "            text = \"\"\n");
}

TEST(TextGrid, TimesReadBackAsTheSameDoublesAndEmptyIntervalsAreLeftOut) {
  const double third = 1.0 / 3.0;
  const std::string text = write_textgrid(
      {{"t", {{0.0, third, "a"}, {third, third, "gone"}, {third, 1.0, "b"}}}}, 0.0, 1.0);
  EXPECT_NE(text.find("xmax = 0.3333333333333333\n"), std::string::npos);
  EXPECT_EQ(text.find("gone"), std::string::npos);
  EXPECT_NE(text.find("intervals: size = 2\n"), std::string::npos);
}

TEST(TextGrid, RefusesIntervalsThatDoNotFitTheGrid) {
  const struct {
    std::vector<TextGridInterval> intervals;
    std::string message;
  } cases[] = {
      {{{0.5, 0.4, "x"}}, "tier 't', interval 1 ends before it starts"},
      {{{-0.1, 0.4, "x"}}, "tier 't', interval 1 starts before the grid"},
      {{{0.0, 0.4, "x"}, {0.3, 0.5, "y"}}, "tier 't', interval 2 overlaps the one before"},
      {{{0.0, 1.5, "x"}}, "tier 't', interval 1 ends after the grid"},
      {{{0.0, std::nan(""), "x"}}, "tier 't', interval 1: its times must be finite"},
  };
  for (const auto& refused : cases) {
    try {
      (void)write_textgrid({{"t", refused.intervals}}, 0.0, 1.0);
      ADD_FAILURE() << "written: " << refused.message;
    } catch (const TextGridError& error) {
      EXPECT_EQ(error.what(), refused.message);
    }
  }
  EXPECT_THROW((void)write_textgrid({}, 1.0, 1.0), TextGridError);
}

}  // namespace
}  // namespace tractus::utterance
