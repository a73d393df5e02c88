// Score files: what a good score holds, the errors of malformed ones with
// the place they name, and the values left to the synthesis to refuse.
#include "tractus/score_file.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "tractus/input_file.hpp"
#include "tractus/speech_session.hpp"

namespace tractus::utterance {
namespace {

using ::testing::HasSubstr;

// Two sections, two area functions; the second area function keeps the
// noise offset in force by leaving it out.
constexpr const char* small_score = R"({
  "description": "two sections",
  "nss": 2,
  "dx": 8.5,
  "TAg0": [[0, 0.05, 1], [100, 0.05, 1]],
  "TAgP": [[0, 0.2, 1], [100, 0.1, 2]],
  "TF0": [[0, 120, 0], [100, 100, 1]],
  "area_functions": [
    {"time_ms": 0, "kind": 1, "noise_offset": 2, "areas": [1.5, 3]},
    {"time_ms": 100, "kind": 2, "areas": [0.5, 4]}
  ]
})";

TEST(ParseScore, ReadsEveryInput) {
  const Score score = read_score(small_score);
  EXPECT_EQ(score.description, "two sections");
  EXPECT_EQ(score.nss, 2.0);
  EXPECT_EQ(score.dx, 8.5);
  EXPECT_EQ(score.TAg0, (std::vector<Breakpoint>{{0, 0.05, 1}, {100, 0.05, 1}}));
  EXPECT_EQ(score.TAgP, (std::vector<Breakpoint>{{0, 0.2, 1}, {100, 0.1, 2}}));
  EXPECT_EQ(score.TF0, (std::vector<Breakpoint>{{0, 120, 0}, {100, 100, 1}}));
  ASSERT_EQ(score.area_functions.size(), 2u);
  EXPECT_EQ(score.area_functions[0], (AreaBreakpoint{0, 1, 2, {1.5, 3}}));
  // The second area function leaves the noise offset out, which reads as -1.
  EXPECT_EQ(score.area_functions[1], (AreaBreakpoint{100, 2, -1, {0.5, 4}}));
}

TEST(ParseScore, WrittenScoreReadsBackTheSame) {
  Score score = read_score(small_score);
  // One third has no finite decimal form, so the writer must print enough digits for the same
  // double to be read back.
  score.dx = 1.0 / 3.0;
  score.TF0.push_back({123.456789, 99.99, 2});
  score.area_functions[1].areas = {0.1f, 1e-7};
  // The value for "left out" must survive the round trip as well, and so must the empty
  // description and the empty track below.
  score.area_functions[1].noise_offset = -1;
  EXPECT_EQ(read_score(write_score(score)), score);
  score.description.clear();
  score.TAgP.clear();
  EXPECT_EQ(read_score(write_score(score)), score);
}

struct Malformed {
  const char* name;
  // A std::string, since most cases are built by with() when the program runs.
  std::string text;
  const char* message;  // part of the error
};

// GoogleTest finds this overload by the argument's type and uses it to print a parameter. Without
// it a failure would show the raw bytes of the struct.
void PrintTo(const Malformed& c, std::ostream* os) { *os << c.name; }

// Returns small_score with the first occurrence of `from` replaced. `from` must match the text to
// the space; one that is not found is named in a failure before replace() throws.
std::string with(std::string_view from, std::string_view to) {
  std::string text = small_score;
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return text.replace(at, from.size(), to);
}

TEST(ParseScore, ReadsTheVelumTrackAndWritesItOnlyWhenThereIsOne) {
  // A score without a velum track reads as one with an empty track, and the writer leaves the key
  // out again, so such scores keep their form.
  EXPECT_TRUE(read_score(small_score).velum.empty());
  EXPECT_EQ(write_score(read_score(small_score)).find("velum"), std::string::npos);
  const Score nasal = read_score(
      with("\"area_functions\"", "\"velum\": [[0, 0, 1], [100, 0.3, 2]], \"area_functions\""));
  EXPECT_EQ(nasal.velum, (std::vector<Breakpoint>{{0, 0, 1}, {100, 0.3, 2}}));
  EXPECT_EQ(read_score(write_score(nasal)), nasal);
}

// Each Malformed value becomes a test of its own, so one accepted text does not stop the others.
class MalformedScore : public ::testing::TestWithParam<Malformed> {};

TEST_P(MalformedScore, IsRefusedWithThePlace) {
  try {
    (void)read_score(GetParam().text);
    FAIL() << "accepted";
  } catch (const ScoreFormatError& error) {
    EXPECT_THAT(error.what(), HasSubstr(GetParam().message));
  }
  // A refused score leaves nothing behind: the next good one parses.
  EXPECT_EQ(read_score(small_score).nss, 2.0);
}

// Places in the messages count from 0: TAgP[1] is the second breakpoint. The first text has 10
// characters, so its error at column 11 lies just past the end. The lambda makes `name` part of
// the test's name, so names must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Scores, MalformedScore,
    ::testing::Values(
        Malformed{"not_json", "{\"nss\": 2,", "parse error at line 1, column 11"},
        Malformed{"not_an_object", "[1, 2]", "one JSON object"},
        Malformed{"missing_track", with("\"TF0\": [[0, 120, 0], [100, 100, 1]],", ""),
                  "score: missing key 'TF0'"},
        Malformed{"missing_dx", with("\"dx\": 8.5,", ""), "missing key 'dx'"},
        Malformed{"unknown_key", with("\"nss\"", "\"tempo\": 1, \"nss\""), "unknown key 'tempo'"},
        Malformed{"short_breakpoint", with("[100, 0.1, 2]", "[100, 0.1]"),
                  "TAgP[1]: expected [time_ms, value, kind]"},
        Malformed{"text_value", with("[0, 120, 0]", "[0, \"high\", 0]"),
                  "TF0[0]: expected a number"},
        Malformed{"track_not_list", with("\"TAg0\": [[0, 0.05, 1], [100, 0.05, 1]]", "\"TAg0\": 1"),
                  "TAg0: expected a list"},
        Malformed{"nss_text", with("\"nss\": 2", "\"nss\": \"2\""), "nss: expected a number"},
        Malformed{"wrong_area_count", with("[0.5, 4]", "[0.5, 4, 2]"),
                  "area_functions[1].areas: holds 3 areas; nss is 2"},
        Malformed{"area_not_number", with("[1.5, 3]", "[1.5, null]"),
                  "area_functions[0].areas[1]: expected a number"},
        Malformed{"area_without_time", with("\"time_ms\": 100, ", ""),
                  "area_functions[1]: missing key 'time_ms'"},
        Malformed{"area_unknown_key", with("\"kind\": 2,", "\"kind\": 2, \"shape\": 1,"),
                  "area_functions[1]: unknown key 'shape'"},
        Malformed{"area_not_object",
                  with("{\"time_ms\": 100, \"kind\": 2, \"areas\": [0.5, 4]}", "[100]"),
                  "area_functions[1]: expected an object"},
        Malformed{"description_number", with("\"two sections\"", "2"),
                  "description: expected a string"},
        Malformed{
            "velum_short_breakpoint",
            with("\"area_functions\"", "\"velum\": [[0, 0, 1], [100, 0.3]], \"area_functions\""),
            "velum[1]: expected [time_ms, value, kind]"},
        Malformed{"velum_text_value",
                  with("\"area_functions\"", "\"velum\": [[0, \"open\", 1]], \"area_functions\""),
                  "velum[0]: expected a number"},
        Malformed{"velum_not_list",
                  with("\"area_functions\"", "\"velum\": 0.3, \"area_functions\""),
                  "velum: expected a list"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(ScoreMatrices, ValuesOutOfRangeAreTheSynthesissToRefuse) {
  // A section count the synthesis cannot hold, and empty glottal tracks,
  // still parse; the synthesis check names the problem.
  Score score = read_score(with("\"nss\": 2", "\"nss\": 0"));
  // The unnamed ScoreMatrices lives until the end of the full expression, so it still exists while
  // check_input works on its input.
  EXPECT_THAT(synthesis::check_input(ScoreMatrices(score).input()).reason, HasSubstr("nss"));
  // The second time now lies before the first. The synthesis counts columns from 1, so the second
  // breakpoint is column 2.
  score = read_score(with("[100, 0.05, 1]", "[-100, 0.05, 1]"));
  EXPECT_THAT(synthesis::check_input(ScoreMatrices(score).input()).reason,
              HasSubstr("TAg0 column 2"));
  score = read_score(small_score);
  // The synthesis knows the area functions as TAF1, so its message uses that name and not the
  // score's key.
  score.area_functions.clear();
  EXPECT_THAT(synthesis::check_input(ScoreMatrices(score).input()).reason, HasSubstr("TAF1"));
  // The velum's values too: with the score's place, counted from 1.
  const std::vector<TubeSection> nose =
      load_nasal_tract({std::filesystem::path(TRACTUS_SOURCE_DIR)});
  // In order: a negative area, an area that is not a number, two times so close that they share a
  // sample, a start before zero, and an infinite time. These are built in code because JSON has no
  // way to write NaN or infinity.
  const std::vector<std::pair<std::vector<Breakpoint>, const char*>> velums{
      {{{0, 0.3, 1}, {100, -0.1, 1}}, "velum column 2: port area is not a finite number"},
      {{{0, 0.3, 1}, {100, std::nan(""), 1}}, "velum column 2: port area"},
      {{{0, 0.3, 1}, {0.05, 0.3, 1}}, "velum column 2: falls on the same sample"},
      {{{-5, 0.3, 1}, {100, 0.3, 1}}, "velum column 1"},
      {{{0, 0.3, 1}, {std::numeric_limits<double>::infinity(), 0.3, 1}}, "velum column 2"}};
  for (const auto& [velum, message] : velums) {
    // Each round starts from a fresh good score and passes the nasal tract, so the velum track is
    // the one thing left to refuse.
    score = read_score(small_score);
    score.velum = velum;
    EXPECT_THAT(synthesis::check_input(ScoreMatrices(score, nose).input()).reason,
                HasSubstr(message));
  }
  // An open port needs the nasal tract.
  score.velum = {{0, 0.3, 1}, {100, 0.3, 1}};
  // The track itself is good here; what is left out is the nasal tract, which the loop above
  // passed as `nose`.
  EXPECT_THAT(synthesis::check_input(ScoreMatrices(score).input()).reason,
              HasSubstr("no nasal tract sections"));
}

}  // namespace
}  // namespace tractus::utterance

namespace tractus::utterance {
namespace {

// The score of the format's documentation and the example scores are good
// scores: they parse and the synthesis takes them.
TEST(DocumentedScores, ParseAndPassTheSynthesisCheck) {
  // The example is taken from the documentation itself, so a change to the format that the page
  // does not follow fails here.
  const std::string documentation = files::read_text_file(
      std::string(TRACTUS_SOURCE_DIR) + "/docs/score_format.md", files::FileKind::score);
  const std::size_t start = documentation.find("```json\n");
  ASSERT_NE(start, std::string::npos);
  // The opening fence and its newline are 8 characters, so the block starts at start + 8.
  // Searching from there keeps the opening fence from being found as the closing one. With start
  // at 100 and end at 400, the text is the 292 characters from 108.
  const std::size_t end = documentation.find("```", start + 8);
  std::vector<std::pair<std::string, std::string>> scores{
      {"docs/score_format.md", documentation.substr(start + 8, end - start - 8)}};
  for (const char* name : {"steady_vowel.json", "diphthong.json", "nasalised_vowel.json"}) {
    scores.emplace_back(
        name, files::read_text_file(std::string(TRACTUS_SOURCE_DIR) + "/examples/scores/" + name,
                                    files::FileKind::score));
  }
  for (const auto& [name, text] : scores) {
    const Score score = read_score(text);
    // nasal_tract_for is given the score as well as the folders, so a score with an open velum can
    // be checked in the same loop as those without one.
    const ScoreMatrices matrices(
        score, nasal_tract_for(score, {std::filesystem::path(TRACTUS_SOURCE_DIR)}));
    const CallCheck check = synthesis::check_input(matrices.input());
    EXPECT_TRUE(check.passed) << name << ": " << check.reason;
    EXPECT_FALSE(score.description.empty()) << name;
  }
}

}  // namespace
}  // namespace tractus::utterance

namespace tractus::utterance {
namespace {

// A refusal names the input, its column and its place as fields, so that a
// front end can point at it without reading the message.
TEST(ReadScore, RefusalsNameTheMatrixColumnAndPlace) {
  struct Case {
    std::string text;
    std::string matrix;
    std::size_t column;
    std::string place;
  };
  // The edits below apply to the writer's output, not to small_score, so their patterns follow its
  // spacing: no blanks inside a breakpoint, and 4.0 for the area 4. A change to the writer's
  // layout means changing them.
  const std::string good = write_score(read_score(small_score));
  const auto with_text = [&](std::string_view from, std::string_view to) {
    std::string text = good;
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
  };
  // Columns count from 1 and places from 0, so column 2 goes with TAgP[1]. A single value such as
  // dx has column 0, and a text that is no object at all has neither a matrix nor a place.
  const std::vector<Case> cases{
      {with_text("[100,0.1,2]", "[100,0.1]"), "TAgP", 2, "TAgP[1]"},
      {with_text("[0,120,0]", "[0,\"high\",0]"), "TF0", 1, "TF0[0]"},
      {with_text("[0.5,4.0]", "[0.5,4,2]"), "area_functions", 2, "area_functions[1].areas"},
      {with_text("\"time_ms\":100,", ""), "area_functions", 2, "area_functions[1]"},
      {with_text("\"dx\": 8.5,\n", ""), "dx", 0, "dx"},
      {with_text("\"nss\": 2", "\"nss\": \"2\""), "nss", 0, "nss"},
      {"[1, 2]", "", 0, ""},
  };
  for (const Case& c : cases) {
    try {
      static_cast<void>(read_score(c.text));
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const ScoreFormatError& error) {
      EXPECT_EQ(error.matrix(), c.matrix) << error.what();
      EXPECT_EQ(error.column(), c.column) << error.what();
      EXPECT_EQ(error.place(), c.place) << error.what();
    }
  }
}

TEST(LoadScore, NamesTheFileItCannotReadOrParse) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("tractus-score-file-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  // A file that is missing and a folder in place of a file are both ScoreFileError; a file that
  // can be read but holds a bad score is ScoreFormatError, as below.
  EXPECT_THROW(static_cast<void>(load_score(folder / "missing.json")), ScoreFileError);
  EXPECT_THROW(static_cast<void>(load_score(folder)), ScoreFileError);
  std::ofstream(folder / "short.json") << with("[100, 0.1, 2]", "[100, 0.1]");
  try {
    static_cast<void>(load_score(folder / "short.json"));
    ADD_FAILURE() << "accepted";
  } catch (const ScoreFormatError& error) {
    // The message starts with the path of the file, while place() stays the bare place in the
    // score, as it is for a score read from text.
    EXPECT_THAT(error.what(),
                HasSubstr((folder / "short.json").string() + ": TAgP[1]: expected [time_ms"));
    EXPECT_EQ(error.place(), "TAgP[1]");
  }
  std::ofstream(folder / "good.json") << small_score;
  EXPECT_EQ(load_score(folder / "good.json"), read_score(small_score));
  std::filesystem::remove_all(folder);
}

TEST(CheckVoiced, RefusesAScoreWhoseGlottisNeverOpens) {
  Score score = read_score(small_score);
  // An exception here would fail the test, so the bare call is the check. Either glottal track is
  // enough: TAg0 alone still passes after TAgP is cleared, and the refusal comes when both are
  // empty.
  check_voiced(score);
  score.TAgP.clear();
  check_voiced(score);
  score.TAg0.clear();
  EXPECT_THROW(check_voiced(score), ScoreFormatError);
}

// The synthesis' refusal of a column reaches the caller with the column's
// place in the score; the message says both.
TEST(ScoreRefused, NamesTheSynthesisColumnAndTheScoresPlace) {
  // One session serves every case, so a refusal must not spoil it for the next score; the last
  // line of the test synthesises a good one with it.
  SpeechSession session({std::filesystem::path(TRACTUS_SOURCE_DIR)});
  struct Case {
    std::string from, to;
    std::string matrix;
    std::size_t column;
    std::string place;
  };
  // These texts all pass read_score and are refused by the synthesis. `matrix` is the synthesis'
  // name and `place` the score's, which differ for the area functions: TAF1 column 2 is
  // area_functions[1].
  const std::vector<Case> cases{
      {"[100, 0.05, 1]", "[-100, 0.05, 1]", "TAg0", 2, "TAg0[1]"},
      {"{\"time_ms\": 100, \"kind\": 2", "{\"time_ms\": 0, \"kind\": 2", "TAF1", 2,
       "area_functions[1]"},
      {"\"area_functions\"", "\"velum\": [[0, 0.3, 1], [100, -1, 1]], \"area_functions\"", "velum",
       2, "velum[1]"},
  };
  for (const Case& c : cases) {
    try {
      static_cast<void>(session.synthesise(read_score(with(c.from, c.to)), 10000));
      ADD_FAILURE() << "accepted: " << c.to;
    } catch (const ScoreRefused& refused) {
      EXPECT_EQ(refused.matrix(), c.matrix);
      EXPECT_EQ(refused.column(), c.column);
      EXPECT_EQ(refused.place(), c.place);
      // For the first case the message must contain "(TAg0 column 2 is TAg0[1] of the score)".
      EXPECT_THAT(refused.what(), HasSubstr("(" + c.matrix + " column " + std::to_string(c.column) +
                                            " is " + c.place + " of the score)"));
    }
  }
  // A refusal that names no column has no place.
  try {
    static_cast<void>(session.synthesise(read_score(with("\"nss\": 2", "\"nss\": 0")), 10000));
    ADD_FAILURE() << "accepted";
  } catch (const ScoreRefused& refused) {
    // Column 0 stands for no column, since real ones count from 1.
    EXPECT_EQ(refused.column(), 0u);
    EXPECT_TRUE(refused.place().empty());
    EXPECT_THAT(refused.what(), HasSubstr("nss"));
  }
  EXPECT_FALSE(session.synthesise(read_score(small_score), 10000).empty());
}

}  // namespace
}  // namespace tractus::utterance
