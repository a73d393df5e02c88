// The progress bar: drawn only when enabled and the signal is long, redrawn
// only when the percentage moves, and its line ended.
#include "progress_bar.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace tractus::cli {
namespace {

TEST(ProgressBar, DrawsEachPercentOnceAndEndsTheLine) {
  std::ostringstream terminal;
  {
    ProgressBar bar(terminal, true);
    for (std::size_t done = 1000; done <= 40000; done += 100) bar.show({done, 40000});
  }
  const std::string text = terminal.str();
  // From 2 % (1000 of 40000) to 100 %: 99 percentages, each drawn once.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), 99);
  EXPECT_NE(text.find("[########################################] 100%  4.0 of 4.0 s"),
            std::string::npos);
  EXPECT_EQ(text.back(), '\n');
}

TEST(ProgressBar, SilentWhenDisabled) {
  std::ostringstream terminal;
  {
    ProgressBar bar(terminal, false);
    bar.show({500, 1000});
    bar.show({1000, 1000});
  }
  EXPECT_TRUE(terminal.str().empty());
}

TEST(ProgressBar, DrawsOnlyForSignalsLongEnough) {
  for (const std::size_t total : {shortest_signal_with_bar - 1, shortest_signal_with_bar}) {
    std::ostringstream terminal;
    {
      ProgressBar bar(terminal, true);
      bar.show({total / 2, total});
      bar.show({total, total});
    }
    EXPECT_EQ(terminal.str().empty(), total < shortest_signal_with_bar) << total;
  }
}

TEST(ProgressBar, ABarOfStagesRedrawsForANewPercentOrDetailAndPadsTheDetail) {
  std::ostringstream terminal;
  {
    ProgressBar bar(terminal, true);
    bar.show("copying", 0.0, "analysing");
    bar.show("copying", 0.001, "analysing");  // the same percent and detail
    bar.show("copying", 0.0, "finding the speaker");
    bar.show("copying", 0.5, "fitting the frames");
    bar.show("copying", 1.5, "making the score");
  }
  const std::string text = terminal.str();
  EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), 4);
  // Each detail takes 24 places, so that it covers a longer one before it.
  const auto padded = [](const std::string& detail) {
    return detail + std::string(24 - detail.size(), ' ');
  };
  EXPECT_NE(
      text.find("\rcopying [" + std::string(40, ' ') + "]   0%  " + padded("analysing") + "\r"),
      std::string::npos)
      << text;
  EXPECT_NE(text.find("\rcopying [" + std::string(20, '#') + std::string(20, ' ') + "]  50%  " +
                      padded("fitting the frames") + "\r"),
            std::string::npos);
  EXPECT_NE(text.find("] 100%  " + padded("making the score") + "\n"), std::string::npos);
}

}  // namespace
}  // namespace tractus::cli
