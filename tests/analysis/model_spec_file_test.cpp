// The model file reader: scanf-like scanning, the factor tests with their
// exact messages, the refusals of models beyond the capacities, and the
// normalisation to model units.
#include "model_spec_file.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

#include "messages.hpp"
#include "model_fixture.hpp"

namespace tractus::analysis {
namespace {

using testing::ModelFixture;

// The reader gets its text from the fixture and this name as a separate argument, so the name
// serves as a label here. RefusalTest expects to find it in each message it checks, while
// FactorTest compares whole messages.
constexpr std::string_view file_name = "data/specdata/trelm_spec.dat";

// The text is six bytes long, with newlines at offsets 1, 2 and 4. Two skips therefore end at
// offset 3, on the b. Only one newline is left for the five skips that follow, and the scanner
// then rests at offset 6, the end, instead of failing.
TEST(ByteScanner, SkipLinesCountsNewlinesAndStopsAtTheEnd) {
  ByteScanner scanner("a\n\nb\nc");
  scanner.skip_lines(0);
  EXPECT_EQ(scanner.position(), 0u);
  scanner.skip_lines(2);
  EXPECT_EQ(scanner.position(), 3u);  // the blank line counts as a line
  scanner.skip_lines(5);
  EXPECT_EQ(scanner.position(), 6u);
}

// The reads share one position, so their order matters. A number ends at the first character that
// cannot belong to it: +3.5e1x gives 35 and leaves the x. A failed number read must leave that
// word in place, because the read_word after it has to succeed on the same x. At the end only a
// newline remains, which is white space and not a word.
TEST(ByteScanner, NumbersSkipWhiteSpaceAndStopAtTheFirstForeignCharacter) {
  ByteScanner scanner("  \n\t-12 +3.5e1x 7.25 word\n");
  int integer = 0;
  float number = 0.0f;
  ASSERT_TRUE(scanner.read_int(integer));
  EXPECT_EQ(integer, -12);
  ASSERT_TRUE(scanner.read_float(number));
  EXPECT_FLOAT_EQ(number, 35.0f);
  EXPECT_FALSE(scanner.read_int(integer));  // "x"
  EXPECT_TRUE(scanner.read_word());         // "x"
  ASSERT_TRUE(scanner.read_float(number));
  EXPECT_FLOAT_EQ(number, 7.25f);
  EXPECT_FALSE(scanner.read_float(number));  // "word"
  EXPECT_TRUE(scanner.read_word());
  EXPECT_FALSE(scanner.read_word());  // end of text
}

TEST(ModelSpecFile, ReadsTheFixtureAndMakesTongueLinesZeroBased) {
  ModelFixture fixture;
  fixture.tongue.first_field = 5;
  fixture.tongue.second_field = 10;
  fixture.tongue.means.resize(7);
  fixture.tongue.deviations.resize(7);
  fixture.tongue.loadings.resize(7);
  fixture.walls.resize(6);
  const ModelSpec spec = read_model_spec(fixture.text(), file_name);
  EXPECT_EQ(spec.larynx_side_lines, 3);
  EXPECT_EQ(spec.lip_side_lines, 7);
  EXPECT_FLOAT_EQ(spec.angle_step, -20.0f);
  EXPECT_EQ(spec.origin_x, 10);
  EXPECT_EQ(spec.first_tongue_line, 4);
  EXPECT_EQ(spec.last_tongue_line, 9);
  EXPECT_EQ(spec.tongue_group.variable_count, 7);
  EXPECT_FLOAT_EQ(spec.lip_group.means[3], 2.0f);
  EXPECT_FLOAT_EQ(spec.lip_group.loadings[2][1], 1.0f);
  EXPECT_FLOAT_EQ(spec.larynx_group.means[4], 3.0f);
  EXPECT_FLOAT_EQ(spec.lip_ref_y, 12.2f);
  EXPECT_EQ(spec.wall_count, 6);
  EXPECT_FLOAT_EQ(spec.wall_distances[5], 3.0f);
}

// Reading numbers passes over white space, so blank lines behind a numeric record vanish before
// the next heading is skipped. Heading lines are skipped by count instead.
TEST(ModelSpecFile, BlankLinesAfterANumericRecordAreNotCountedBySkips) {
  ModelFixture fixture;
  fixture.after_grid_record = "\n\n   \n";
  EXPECT_NO_THROW((void)read_model_spec(fixture.text(), file_name));
  // A blank line after a skipped line is counted, and shifts everything.
  std::string text = ModelFixture{}.text();
  // The new blank line uses up one of the two heading lines, so the row of dashes stands where the
  // numbers of the lip header are expected.
  text.insert(text.find("factor groups\n") + std::string("factor groups\n").size(), "\n");
  EXPECT_THROW((void)read_model_spec(text, file_name), AnalysisError);
}

// One way to fail the factor tests: the change is made to a fresh fixture, and message is the
// complete text of the error, not a part of it.
struct FactorCase {
  const char* name;
  std::function<void(ModelFixture&)> change;
  std::string_view message;
};

class FactorTest : public ::testing::TestWithParam<FactorCase> {};

// FAIL returns from the test at once, so a model that is accepted does not reach the comparison.
// An error of another type is not caught here and fails the test as well.
TEST_P(FactorTest, RefusesWithTheExactMessage) {
  ModelFixture fixture;
  GetParam().change(fixture);
  try {
    (void)read_model_spec(fixture.text(), file_name);
    FAIL() << "accepted";
  } catch (const AnalysisError& error) {
    EXPECT_EQ(error.what(), std::string(GetParam().message));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Groups, FactorTest,
    ::testing::Values(FactorCase{"LipKindTwo",
                                 [](ModelFixture& m) {
                                   // Nine factors do not make up for the wrong kind. The tongue
                                   // kind is wrong too, yet the lip message is expected, so the
                                   // lip group has to be judged before the tongue group.
                                   m.lip.kind_code = 2;
                                   m.lip.factor_count = 9;
                                   m.tongue.kind_code = 2;
                                 },
                                 messages::lip_factors_missing},
                      FactorCase{"LipTooFewFactors",
                                 [](ModelFixture& m) { m.lip.factor_count = 2; },
                                 messages::lip_factors_missing},
                      FactorCase{"TongueTooFewFactors",
                                 [](ModelFixture& m) { m.tongue.factor_count = 3; },
                                 messages::tongue_factors_missing},
                      FactorCase{"LarynxKind", [](ModelFixture& m) { m.larynx.kind_code = 0; },
                                 messages::larynx_factors_missing}),
    [](const auto& case_info) { return case_info.param.name; });

// These counts are the smallest that pass: FactorTest takes one from the lip count (3 to 2) and
// one from the tongue count (4 to 3), and both are refused.
TEST(ModelSpecFile, FactorCountEqualToTheLoadingWidthPasses) {
  ModelFixture fixture;  // the fixture's counts are 3, 4 and 2
  EXPECT_NO_THROW((void)read_model_spec(fixture.text(), file_name));
}

// A refusal is set up through change, which edits the fixture, or through text, which builds the
// file text from it. Either may be null: without change the fixture stays at its defaults, and
// without text its own text() is used.
struct RefusalCase {
  const char* name;
  std::function<void(ModelFixture&)> change;
  std::function<std::string(const ModelFixture&)> text;
  const char* words;  // part of the message
};

class RefusalTest : public ::testing::TestWithParam<RefusalCase> {};

// Unlike FactorTest this looks for parts of the message, the file name and the case's words, so
// the wording around them may change freely.
TEST_P(RefusalTest, NamesTheFileAndTheFault) {
  ModelFixture fixture;
  // An empty std::function throws when called, so both members are tested before use.
  if (GetParam().change) GetParam().change(fixture);
  const std::string text = GetParam().text ? GetParam().text(fixture) : fixture.text();
  try {
    (void)read_model_spec(text, file_name);
    FAIL() << "accepted";
  } catch (const AnalysisError& error) {
    const std::string message = error.what();
    EXPECT_NE(message.find(file_name), std::string::npos) << message;
    EXPECT_NE(message.find(GetParam().words), std::string::npos) << message;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Models, RefusalTest,
    ::testing::Values(RefusalCase{"TooManyGridLines",
                                  [](ModelFixture& m) {
                                    // The header now announces 3 + 22 + 7 = 32 grid lines. The
                                    // table of power laws grows to 32 rows with it, so the text
                                    // stays consistent and only the number of lines is at fault.
                                    m.polar_lines = 22;
                                    m.power_laws.resize(32, {1.0f, 1.0f});
                                  },
                                  nullptr, "grid lines exceed"},
                      RefusalCase{"NegativeRegion", [](ModelFixture& m) { m.polar_lines = -1; },
                                  nullptr, "negative"},
                      RefusalCase{"TongueBelowThirdLine",
                                  [](ModelFixture& m) { m.tongue.first_field = 2; }, nullptr,
                                  "must lie within"},
                      RefusalCase{"TonguePastTheGrid",
                                  [](ModelFixture& m) { m.tongue.second_field = 11; }, nullptr,
                                  "must lie within"},
                      RefusalCase{"TooFewTongueVariables",
                                  [](ModelFixture& m) {
                                    m.tongue.means.resize(8);
                                    m.tongue.deviations.resize(8);
                                    m.tongue.loadings.resize(8);
                                  },
                                  nullptr, "tongue group has 8 variables"},
                      RefusalCase{"ThreeLipVariables",
                                  [](ModelFixture& m) {
                                    // The lip group has four variables by default, and one fewer
                                    // is refused. The three arrays must keep the same length, or
                                    // the rows written would not match the count in the header.
                                    m.lip.means.resize(3);
                                    m.lip.deviations.resize(3);
                                    m.lip.loadings.resize(3);
                                  },
                                  nullptr, "lip group has 3"},
                      RefusalCase{"SixLarynxVariables",
                                  [](ModelFixture& m) {
                                    m.larynx.means.resize(6);
                                    m.larynx.deviations.resize(6);
                                    // The added row needs two loadings like the others. A default
                                    // row would be empty, and its line in the text would start
                                    // with the 9.5 of the unused factor.
                                    m.larynx.loadings.resize(6, {0.0f, 0.0f});
                                  },
                                  nullptr, "larynx group has 6"},
                      RefusalCase{"TooFewWalls", [](ModelFixture& m) { m.walls.resize(7); },
                                  nullptr, "7 wall distances"},
                      RefusalCase{"EndsEarly", nullptr,
                                  [](const ModelFixture& m) {
                                    const std::string model_text = m.text();
                                    // Each wall distance is written as 3 and a newline, two
                                    // characters. Cutting eight characters removes four of the
                                    // eight distances, so the header still promises values that
                                    // the text no longer holds.
                                    return model_text.substr(0, model_text.size() - 8);
                                  },
                                  "expected a number (wall distances)"},
                      RefusalCase{"UnreadableNumber", nullptr,
                                  [](const ModelFixture& m) {
                                    std::string model_text = m.text();
                                    model_text.replace(model_text.find("\n1 0\n") + 1, 1, "one");
                                    return model_text;
                                  },
                                  "expected a number (scales) at line 12"}),
    [](const auto& case_info) { return case_info.param.name; });

// The fixture text with the comment-line count of the header `header` (a
// whole line) raised to the largest int, so that the count plus the lines
// skipped after it passes the int range: the skip runs to the end and the
// file ends early.
std::function<std::string(const ModelFixture&)> largest_comment_count(std::string header) {
  // The header is captured by value, since the returned function runs long after this call has
  // ended.
  return [header](const ModelFixture& m) {
    std::string model_text = m.text();
    // The newlines on both sides make the search match a whole line, so the header has to be
    // spelled just as the fixture prints it. The sum gives the position of the newline that ends
    // that line.
    const std::size_t line_end = model_text.find("\n" + header + "\n") + 1 + header.size();
    // The comment count is the last number of the header, so it starts after the last blank before
    // the line end. In 4 1 0 0 3 1 the final 1 is replaced and the numbers before it stay.
    const std::size_t count_start = model_text.rfind(' ', line_end) + 1;
    return model_text.replace(count_start, line_end - count_start, "2147483647");
  };
}

// Counts and line numbers at the ends of the int range, where one more or
// one less cannot be formed in an int.
INSTANTIATE_TEST_SUITE_P(
    IntLimits, RefusalTest,
    ::testing::Values(
        RefusalCase{"LipCommentCount", nullptr, largest_comment_count("4 1 0 0 3 1"),
                    "ends early (variable names)"},
        RefusalCase{"TongueCommentCount", nullptr, largest_comment_count("9 1 3 10 4 2"),
                    "ends early (variable names)"},
        RefusalCase{"LarynxCommentCount", nullptr, largest_comment_count("5 1 0 0 2 0"),
                    "ends early (variable names)"},
        RefusalCase{"WallCommentCount", nullptr, largest_comment_count("8 0 0 0 0 0"),
                    "ends early (wall names)"},
        RefusalCase{"FirstTongueLine", [](ModelFixture& m) { m.tongue.first_field = INT_MIN; },
                    nullptr, "tongue lines -2147483648 to 10 must lie within"},
        RefusalCase{"LastTongueLine", [](ModelFixture& m) { m.tongue.second_field = INT_MIN; },
                    nullptr, "tongue lines 3 to -2147483648 must lie within"}),
    [](const auto& case_info) { return case_info.param.name; });

// The grid has 3 + 26 = 29 lines, enough for either tongue, so the grid does not limit the tongue
// here. Besides the tongue lines an outline has four more points, and 25 + 4 = 29 fills it.
TEST(ModelSpecFile, TwentyFiveTongueLinesFitTheOutlineTwentySixDoNot) {
  const auto model_with_tongue_lines = [](int lines) {
    ModelFixture m;
    m.lip_side_lines = 26;
    m.power_laws.assign(29, {1.0f, 1.0f});
    m.tongue.second_field = 3 + lines - 1;
    // For 25 lines this gives the 26 variables they need. The cap keeps the array at 26 for 26
    // lines as well, and the walls below are held at 25 in the same way.
    m.tongue.means.assign(std::min(lines + 1, 26), 1.0f);
    m.tongue.deviations.assign(m.tongue.means.size(), 0.5f);
    m.tongue.loadings.assign(m.tongue.means.size(), {0.0f, 0.0f, 0.0f, 0.0f});
    m.walls.assign(std::min(lines, 25), 3.0f);
    return m.text();
  };
  EXPECT_EQ(read_model_spec(model_with_tongue_lines(25), file_name).last_tongue_line, 26);
  EXPECT_THROW((void)read_model_spec(model_with_tongue_lines(26), file_name), AnalysisError);
}

// The two scales differ so that the results show which one divides each value. A length scale that
// becomes 1 leaves distances in its care unchanged, such as the wall at 3, while the lip height
// goes from 2 to 2 / 0.25 = 8.
TEST(ModelSpecFile, NormalisationConvertsDistancesToModelUnits) {
  ModelFixture fixture;
  fixture.length_scale = 2.0f;  // becomes 1.0 after normalisation
  fixture.lip_scale = 0.5f;     // becomes 0.25
  fixture.lip_ref_x = 14.0f;
  ModelSpec spec = read_model_spec(fixture.text(), file_name);
  normalise_model_spec(spec);
  EXPECT_FLOAT_EQ(spec.length_scale, 1.0f);
  EXPECT_FLOAT_EQ(spec.lip_scale, 0.25f);
  EXPECT_EQ(spec.origin_x, 12);
  EXPECT_EQ(spec.origin_y, 12);
  // The origin itself moves to 12, but the reference is measured from the origin in the file.
  // Taken from the new origin it would be (14 - 12) / 1 = 2, so the old value has to be used
  // before it is overwritten or lost.
  EXPECT_FLOAT_EQ(spec.lip_ref_x, 4.0f);  // (14 - file origin 10) / 1
  EXPECT_FLOAT_EQ(spec.lip_offset, 1.6f);
  EXPECT_FLOAT_EQ(spec.lip_group.means[1], 1.0f);  // by the length scale
  EXPECT_FLOAT_EQ(spec.lip_group.means[2], 8.0f);  // by the lip scale
  EXPECT_FLOAT_EQ(spec.tongue_group.deviations[0], 0.5f);
  EXPECT_FLOAT_EQ(spec.wall_distances[0], 3.0f);
}

// A lip scale of 0 in the file stands for no separate scale. The length scale 1 becomes 0.5 and
// serves for the lips too, so a lip size of 2 becomes 2 / 0.5 = 4. Dividing by the 0 itself would
// give no usable size.
TEST(ModelSpecFile, LipScaleZeroUsesTheLengthScale) {
  ModelFixture fixture;
  ModelSpec spec = read_model_spec(fixture.text(), file_name);
  normalise_model_spec(spec);
  EXPECT_FLOAT_EQ(spec.lip_scale, 0.5f);
  EXPECT_FLOAT_EQ(spec.lip_group.means[2], 4.0f);
  EXPECT_FLOAT_EQ(spec.lip_group.means[3], 4.0f);
}

}  // namespace
}  // namespace tractus::analysis
