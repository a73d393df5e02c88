// The score of an utterance: resampled vowel shapes, their timing, and the
// glottal score that voices them.
#include "tractus/utterance.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <stdexcept>

#include "tractus/synthesis.hpp"

namespace tractus::utterance {
namespace {

// Sections are pairs of area and length in order along the tract, count is the number of equal
// pieces wanted, and expected holds one mean area for each piece.
struct Resampling {
  const char* name;
  std::vector<TubeSection> sections;
  int count;
  std::vector<double> expected;
};

// Has GoogleTest print the case's name in place of its raw bytes.
void PrintTo(const Resampling& c, std::ostream* os) { *os << c.name; }

class EqualLengthAreas : public ::testing::TestWithParam<Resampling> {};

TEST_P(EqualLengthAreas, AveragesTheAreaOverEachStretch) {
  const Resampling& c = GetParam();
  const std::vector<double> areas = equal_length_areas(c.sections, c.count);
  // Fatal, since the loop reads expected at the indices of areas.
  ASSERT_EQ(areas.size(), c.expected.size());
  for (std::size_t i = 0; i < areas.size(); ++i) EXPECT_NEAR(areas[i], c.expected[i], 1e-12) << i;
}

// In "finer" the tract is 5 cm long, so the pieces are 1 cm each. The first three lie inside the 3
// cm section of area 2; the fourth takes half a centimetre of 8 and half of 4, giving 6; the last
// lies within area 4. In "one_section" the mean is (1·1 + 5·3) / 4 = 4. A section of length 0 adds
// no volume, so its area of 9 must not show up.
INSTANTIATE_TEST_SUITE_P(
    Shapes, EqualLengthAreas,
    ::testing::Values(Resampling{"uniform_kept", {{2, 1}, {2, 1}, {2, 1}}, 2, {2, 2}},
                      Resampling{"same_partition", {{1, 1}, {3, 1}}, 2, {1, 3}},
                      // 1 cm of 1 cm^2 then 3 cm of 5 cm^2 into two 2 cm pieces.
                      Resampling{"unequal_lengths", {{1, 1}, {5, 3}}, 2, {3, 5}},
                      // The whole tract into one section: the mean area by length.
                      Resampling{"one_section", {{1, 1}, {5, 3}}, 1, {4}},
                      // A short section inside one new piece, and a piece inside a long section.
                      Resampling{"finer", {{2, 3}, {8, 0.5}, {4, 1.5}}, 5, {2, 2, 2, 6, 4}},
                      Resampling{
                          "zero_length_section_skipped", {{1, 1}, {9, 0}, {3, 1}}, 2, {1, 3}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(EqualLengthAreas, KeepsTheVolume) {
  std::vector<TubeSection> tract;
  // Areas cycle through five values while lengths grow steadily, so the old borders rarely fall on
  // the new ones.
  for (int i = 0; i < 17; ++i) tract.push_back({0.5f + 0.3f * (i % 5), 0.6f + 0.05f * i});
  double volume = 0.0;
  double length = 0.0;
  for (const TubeSection& s : tract) {
    volume += double{s.area} * s.length;
    length += s.length;
  }
  // One piece, fewer than the 17 given, the same number, and more.
  for (const int count : {1, 7, 17, 40}) {
    const std::vector<double> areas = equal_length_areas(tract, count);
    // The pieces share one length, total length / count, so their volume is the sum of the areas
    // times that length.
    const double resampled = std::accumulate(areas.begin(), areas.end(), 0.0) * length / count;
    EXPECT_NEAR(resampled, volume, 1e-9 * volume) << count;
  }
}

// A tube of the same area throughout stays the same when resampled, so a column of the score can
// be checked against a single number.
VowelShape shape(float area, float section_length) {
  VowelShape vowel{};
  for (TubeSection& section : vowel) section = {area, section_length};
  return vowel;
}

TEST(BuildUtteranceScore, HoldsEachVowelAndJoinsThemSmoothly) {
  const std::vector<VowelShape> vowels{shape(1.0f, 1.0f), shape(4.0f, 1.2f)};
  UtteranceSettings settings;
  settings.vowel_ms = 300;
  settings.transition_ms = 80;
  settings.sections = 10;
  const Score score = build_utterance_score(vowels, settings);

  EXPECT_EQ(score.nss, 10);
  // All columns share one section length, taken from the mean tract length: 17 cm and 20.4 cm
  // average 18.7 cm, and ten sections give 1.87 cm.
  EXPECT_DOUBLE_EQ(score.dx, 0.5 * (17.0 + 17.0 * 1.2f) / 10);
  ASSERT_EQ(score.area_functions.size(), 4u);
  // The vowels meet at 300 ms and the 80 ms transition is centred there, from 260 to 340. Each
  // vowel has a column at both ends of its hold, which keeps its shape steady between them.
  const std::vector<double> times{0, 260, 340, 600};
  // The kind sits on the breakpoint a change arrives at: the column at 340 has 2 because the
  // smooth join ends there, and the others have 1.
  const std::vector<double> kinds{1, 1, 2, 1};
  const std::vector<double> areas{1, 1, 4, 4};
  for (std::size_t j = 0; j < 4; ++j) {
    const AreaBreakpoint& column = score.area_functions[j];
    EXPECT_DOUBLE_EQ(column.time_ms, times[j]) << j;
    EXPECT_EQ(column.kind, kinds[j]) << j;
    EXPECT_EQ(column.noise_offset, -1) << j;
    ASSERT_EQ(column.areas.size(), 10u);
    for (const double area : column.areas) EXPECT_NEAR(area, areas[j], 1e-6) << j;
  }

  // Voicing ramps in and out with half cosines; F0 falls over the whole.
  const std::vector<Breakpoint> slow{{0, 0, 1}, {50, 0.05, 2}, {550, 0.05, 1}, {600, 0, 2}};
  const std::vector<Breakpoint> pulses{{0, 0, 1}, {50, 0.2, 2}, {550, 0.2, 1}, {600, 0, 2}};
  EXPECT_EQ(score.TAg0, slow);
  EXPECT_EQ(score.TAgP, pulses);
  EXPECT_EQ(score.TF0, (std::vector<Breakpoint>{{0, 120, 1}, {600, 100, 1}}));

  const ScoreMatrices matrices(score);
  // The score is also put through the synthesis module's own input check, so it must be acceptable
  // there and not merely match the numbers above.
  EXPECT_TRUE(synthesis::check_input(matrices.input()).passed);
  EXPECT_EQ(synthesis::signal_length(matrices.input()), 6001u);
}

TEST(BuildUtteranceScore, OneShortVowelKeepsItsRampsInside) {
  UtteranceSettings settings;
  settings.vowel_ms = 120;
  settings.transition_ms = 10;
  const std::vector<VowelShape> vowels{shape(2.0f, 1.0f)};
  const Score score = build_utterance_score(vowels, settings);
  // A single vowel has nothing to join, so just the columns at its start and end remain.
  ASSERT_EQ(score.area_functions.size(), 2u);
  EXPECT_EQ(score.area_functions[1].time_ms, 120);
  ASSERT_EQ(score.TAgP.size(), 4u);
  // The 50 ms ramp of the longer score gives way to 120 / 4 = 30 ms here, so voicing rises until
  // 30 and falls from 90.
  EXPECT_EQ(score.TAgP[1].time_ms, 30);  // a quarter of the utterance
  EXPECT_EQ(score.TAgP[2].time_ms, 90);
  EXPECT_TRUE(synthesis::check_input(ScoreMatrices(score).input()).passed);
}

TEST(BuildUtteranceScore, RefusesWhatCannotBeSaid) {
  const std::vector<VowelShape> one{shape(1.0f, 1.0f)};
  // Starts from the default settings and applies one change, so a refusal can be put down to that
  // one field.
  const auto settings_with = [](auto change) {
    UtteranceSettings settings;
    change(settings);
    return settings;
  };
  EXPECT_THROW((void)build_utterance_score({}, {}), std::invalid_argument);
  EXPECT_THROW((void)build_utterance_score(std::vector<VowelShape>{shape(1.0f, 0.0f)}, {}),
               std::invalid_argument);
  // A shape whose area function is not finite (parameters far outside the
  // model's range) makes no score that the synthesis could take.
  for (const float bad : {NAN, INFINITY}) {
    std::vector<VowelShape> vowels{shape(1.0f, 1.0f), shape(1.0f, 1.0f)};
    // Indices from 0 become counts from 1 in the message: vowels[1][4] is "vowel 2" and "section
    // 5". Putting the fault in the second vowel shows that the shapes after the first are checked
    // too.
    vowels[1][4].area = bad;
    try {
      (void)build_utterance_score(vowels, {});
      ADD_FAILURE() << bad << " accepted";
    } catch (const std::invalid_argument& error) {
      // Searching backwards from position 0 can match only at the start, so a result of 0 means
      // that the message begins with this text.
      EXPECT_EQ(
          std::string(error.what())
              .rfind("vowel 2: the area function is not finite: section 5 from the glottis", 0),
          0u)
          << error.what();
    }
  }
  // The settings are judged on their own: the transition of 200 ms is refused although a single
  // vowel has no transition.
  const std::vector<UtteranceSettings> refused{
      settings_with([](auto& s) { s.vowel_ms = 10; }),
      settings_with([](auto& s) { s.transition_ms = 0.5; }),
      settings_with([](auto& s) { s.transition_ms = 200; }),  // more than half of 350 ms
      settings_with([](auto& s) { s.sections = 0; }),
      settings_with([](auto& s) { s.sections = 41; }),
      settings_with([](auto& s) { s.f0_end_hz = 0; }),
      settings_with([](auto& s) { s.pulse_area_cm2 = -0.1; }),
  };
  for (std::size_t i = 0; i < refused.size(); ++i) {
    EXPECT_THROW((void)build_utterance_score(one, refused[i]), std::invalid_argument) << i;
  }
  // The control for the loop above: the same vowel with unchanged settings is accepted, so the
  // refusals come from the settings and not from the shape.
  EXPECT_EQ(build_utterance_score(one, {}).area_functions.size(), 2u);
}

}  // namespace
}  // namespace tractus::utterance
