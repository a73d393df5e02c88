// Scores: the matrices of the synthesis call they become.
#include "tractus/score.hpp"

#include <gtest/gtest.h>

namespace tractus::utterance {
namespace {

// Two sections, two area functions; the second area function keeps the
// noise offset in force.
const Score small_score{"two sections",
                        2,
                        {{0, 0.05, 1}, {100, 0.05, 1}},
                        {{0, 0.2, 1}, {100, 0.1, 2}},
                        {{0, 120, 0}, {100, 100, 1}},
                        {{0, 1, 2, {1.5, 3}}, {100, 2, -1, {0.5, 4}}},
                        8.5,
                        {}};

TEST(ScoreMatrices, LayOutTheSynthesisInputs) {
  const ScoreMatrices matrices(small_score);
  const synthesis::SynthesisInput input = matrices.input();
  EXPECT_EQ(input.nss.at(0, 0), 2.0);
  EXPECT_EQ(input.dx.at(0, 0), 8.5);
  ASSERT_EQ(input.TAgP.rows, 3u);
  ASSERT_EQ(input.TAgP.columns, 2u);
  EXPECT_EQ(input.TAgP.at(1, 1), 0.1);
  EXPECT_EQ(input.TAgP.at(2, 1), 2.0);
  ASSERT_EQ(input.TAF1.columns, 2u);
  EXPECT_EQ(input.TAF1.at(0, 1), 100.0);  // time
  EXPECT_EQ(input.TAF1.at(1, 1), 2.0);    // kind
  EXPECT_EQ(input.TAF1.at(2, 0), 2.0);    // noise offset
  EXPECT_EQ(input.TAF1.at(2, 1), -1.0);
  // One area function per column, glottis first.
  ASSERT_EQ(input.TAF2.rows, 2u);
  ASSERT_EQ(input.TAF2.columns, 2u);
  EXPECT_EQ(input.TAF2.at(0, 0), 1.5);
  EXPECT_EQ(input.TAF2.at(1, 1), 4.0);
  EXPECT_TRUE(synthesis::check_input(input).passed) << synthesis::check_input(input).reason;
}

}  // namespace
}  // namespace tractus::utterance
