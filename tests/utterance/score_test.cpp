// Scores: the matrices of the synthesis call they become.
#include "tractus/score.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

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

// A velum track of a synthesis call reads the nasal tract only when it
// opens the port: from a folder without one, that refuses the call.
TEST(NasalTractFor, AVelumTrackReadsTheNoseOnlyWhenItOpensThePort) {
  const std::vector<std::filesystem::path> project{TRACTUS_SOURCE_DIR};
  const std::vector<std::filesystem::path> nowhere{"no such folder"};
  const double closed[] = {0, 0, 1, 100, 0, 1};
  const double opened[] = {0, 0, 1, 100, 0.3, 1};
  const double two_rows[] = {0, 0.3, 100, 0.3};  // not a track: refused by the synthesis
  EXPECT_TRUE(nasal_tract_for(synthesis::MatrixView{}, nowhere).empty());
  EXPECT_TRUE(nasal_tract_for({closed, 3, 2}, nowhere).empty());
  EXPECT_TRUE(nasal_tract_for({two_rows, 2, 2}, nowhere).empty());
  EXPECT_THROW(static_cast<void>(nasal_tract_for({opened, 3, 2}, nowhere)), NasalTractFileError);
  const std::vector<TubeSection> nose = nasal_tract_for({opened, 3, 2}, project);
  EXPECT_FALSE(nose.empty());
  EXPECT_EQ(nose.size(), load_nasal_tract(project).size());
}

// A score lasts to its last breakpoint, whichever track holds it: the size
// limits of the front ends count a velum or an area function that outlasts
// the glottis.
TEST(ScoreLength, IsTheLatestBreakpointOfAnyTrack) {
  EXPECT_EQ(score_length_ms(Score{}), 0.0);
  EXPECT_EQ(score_length_ms(small_score), 100.0);
  for (const auto track : {&Score::TAg0, &Score::TAgP, &Score::TF0, &Score::velum}) {
    Score score = small_score;
    (score.*track).push_back({700, 0.1, 1});
    EXPECT_EQ(score_length_ms(score), 700.0);
  }
  Score shapes = small_score;
  shapes.area_functions.push_back({700, 1, -1, {1, 1}});
  EXPECT_EQ(score_length_ms(shapes), 700.0);
}

}  // namespace
}  // namespace tractus::utterance
