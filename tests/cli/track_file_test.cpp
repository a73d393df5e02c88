// Formant tracks read from Praat's Formant table and from plain CSV: the
// columns are found by header, undefined frames are left out with their
// lines, and malformed tables are refused naming the line. Tube files read
// as text and as the analysis JSON.
#include "track_file.hpp"

#include <gtest/gtest.h>

#include "command_error.hpp"
#include "tube_file.hpp"

namespace tractus::cli {
namespace {

// Text goes in as string literals, so no file on disk is needed. parse_formant_track and
// parse_tube_file either return values, compared exactly, or throw FileFormatError, whose text is
// searched for a fragment. The tests are tables of inputs walked in a loop and share no state, so
// a case can be added without touching the others.
TEST(FormantTrackFile, ReadsPraatTablesAndCsvByHeader) {
  struct Case {
    const char* name;
    const char* text;
  };
  // The three texts hold the same three rows, with one formant undefined at 0.02 s, written as
  // "--undefined--", as an empty field after the last comma, or as "nan". Whatever the spelling,
  // the frames at 0.01 and 0.03 remain.
  const Case cases[] = {
      {"praat",
       "time(s)\tnformants\tF1(Hz)\tB1(Hz)\tF2(Hz)\tB2(Hz)\tF3(Hz)\tB3(Hz)\n"
       "0.01\t3\t700\t80\t1200\t90\t2600\t100\n"
       "0.02\t2\t690\t80\t1250\t90\t--undefined--\t--undefined--\n"
       "0.03\t3\t680\t80\t1300\t90\t2580\t100\n"},
      {"csv", "time,F1,F2,F3\r\n0.01,700,1200,2600\r\n0.02,690,1250,\r\n0.03,680,1300,2580\r\n"},
      {"columns in another order",
       "F3 F2 F1 time\n2600 1200 700 0.01\n\n2600 1250 nan 0.02\n"
       "2580 1300 680 0.03\n"},
  };
  for (const Case& c : cases) {
    const FormantTrackFile track = parse_formant_track(c.text);
    // Fatal on purpose: the lines below index frames[0] and frames[1], which must exist.
    ASSERT_EQ(track.frames.size(), 2u) << c.name;
    EXPECT_EQ(track.frames[0].time_s, 0.01) << c.name;
    EXPECT_EQ(track.frames[0].formants_hz, (std::array<double, 3>{700, 1200, 2600})) << c.name;
    EXPECT_EQ(track.frames[1].time_s, 0.03) << c.name;
    EXPECT_EQ(track.frames[1].formants_hz[0], 680) << c.name;
    ASSERT_EQ(track.undefined_lines.size(), 1u) << c.name;
  }
  EXPECT_EQ(parse_formant_track(cases[0].text).undefined_lines[0], 3u);
}

// The time column's header gives its unit; a column that only starts with
// "time" is another column, and a time in a unit the reader does not know
// is refused rather than read as seconds.
TEST(FormantTrackFile, TakesTheTimeUnitFromTheHeader) {
  // The number is the expected time of the last frame in seconds: 20 under "time_ms" gives 0.02.
  // In the "timestamp" case, taking the wrong column would give 100 for the first frame instead of
  // 0.
  const std::pair<const char*, double> read[] = {
      {"time_ms,F1,F2,F3\n0,700,1200,2600\n10,700,1200,2600\n20,700,1200,2600\n", 0.02},
      {"time_s,F1,F2,F3\n0,700,1200,2600\n0.02,700,1200,2600\n", 0.02},
      {"TIME,F1,F2,F3\n0,700,1200,2600\n0.02,700,1200,2600\n", 0.02},
      {"timestamp,time,F1,F2,F3\n100,0,700,1200,2600\n200,0.02,700,1200,2600\n", 0.02},
      {"time(s)\tF1(Hz)\tF2(Hz)\tF3(Hz)\n0\t700\t1200\t2600\n0.02\t700\t1200\t2600\n", 0.02},
  };
  for (const auto& [text, last_s] : read) {
    const FormantTrackFile track = parse_formant_track(text);
    // front() and back() on an empty vector are undefined behaviour, so the test stops here first.
    ASSERT_FALSE(track.frames.empty()) << text;
    EXPECT_EQ(track.frames.front().time_s, 0.0) << text;
    EXPECT_EQ(track.frames.back().time_s, last_s) << text;
  }
  EXPECT_EQ(parse_formant_track("time_ms,F1,F2,F3\n10,700,1200,2600\n").frames[0].time_s, 0.01);
  const std::pair<const char*, const char*> refused[] = {
      {"time_us,F1,F2,F3\n0,700,1200,2600\n",
       "line 1: the time column 'time_us' has a unit tractus does not read"},
      {"time(min),F1,F2,F3\n0,700,1200,2600\n", "the time column 'time(min)'"},
      {"time,time_ms,F1,F2,F3\n0,0,700,1200,2600\n",
       "line 1: two time columns, 'time' and 'time_ms'; keep one"},
      {"timestamp,F1,F2,F3\n0,700,1200,2600\n", "line 1: the header needs a time column"},
  };
  for (const auto& [text, message] : refused) {
    // ADD_FAILURE is reached only if nothing was thrown. An exception of another type passes the
    // catch and fails the test, ending the loop early.
    try {
      (void)parse_formant_track(text);
      ADD_FAILURE() << text << " was accepted";
    } catch (const FileFormatError& error) {
      EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << error.what();
    }
  }
}

TEST(FormantTrackFile, MalformedTablesAreRefusedNamingTheLine) {
  // "0.01,700,1200" has 3 fields under 4 headers and is refused, whereas a trailing comma would
  // make an empty fourth field, which counts as undefined.
  const std::pair<const char*, const char*> cases[] = {
      {"", "the track is empty"},
      {"frame,F1,F2,F3\n1,700,1200,2600\n", "line 1: the header needs a time column"},
      {"time,F1,F2\n0,700,1200\n", "line 1: the header needs"},
      {"time,F1,F2,F3\n0,700,1200,2600\n0.01,700,1200\n", "line 3: the row has 3 fields"},
      {"time,F1,F2,F3\n0,700,1200,0x10\n", "line 2: '0x10' is not a decimal number"},
  };
  for (const auto& [text, message] : cases) {
    try {
      (void)parse_formant_track(text);
      ADD_FAILURE() << text << " was accepted";
    } catch (const FileFormatError& error) {
      EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << error.what();
    }
  }
}

TEST(TubeFile, ReadsTextAndTheAnalysisJson) {
  // The length comes first on a line and the area second; comments, blank lines, leading spaces,
  // tabs and exponents are accepted.
  const TubeSections text = parse_tube_file("# glottis first\n\n0.5 1.25\n 1e-1\t3  # lips\n");
  EXPECT_EQ(text.lengths, (std::vector<double>{0.5, 0.1}));
  EXPECT_EQ(text.areas, (std::vector<double>{1.25, 3}));
  // The leading space must not hide that this is JSON. Areas stand before lengths here, so they
  // are matched by key, and the extra "x" is ignored.
  const TubeSections json = parse_tube_file(
      " {\"area_function\": {\"areas_cm2\": [1.25, 3], \"lengths_cm\": [0.5, 0.1]}, \"x\": 1}");
  EXPECT_EQ(json.lengths, text.lengths);
  EXPECT_EQ(json.areas, text.areas);
  // Unlike in a track, "nan" is an error here. A wrong JSON value is named by its path with an
  // index from 0, so "2" in quotes is areas_cm2[1]; the unclosed brace is reported by line.
  const std::pair<const char*, const char*> refused[] = {
      {"0.5 1\n0.5\n", "line 2: a section is two numbers"},
      {"0.5 1 2\n", "line 1: a section is two numbers, \"length_cm area_cm2\"; this line has 3"},
      {"0.5 nan\n", "line 1: the area 'nan' is not a decimal number"},
      {"{\"area_function\": {\"areas_cm2\": [1, \"2\"], \"lengths_cm\": [1, 1]}}",
       "area_function.areas_cm2[1] is not a number"},
      {"{\"area_function\": {\"areas_cm2\": [1]}}", "area_function.lengths_cm is missing"},
      {"{\"area_function\": [1]", "line 1"},
  };
  for (const auto& [file, message] : refused) {
    try {
      (void)parse_tube_file(file);
      ADD_FAILURE() << file << " was accepted";
    } catch (const FileFormatError& error) {
      EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << error.what();
    }
  }
}

}  // namespace
}  // namespace tractus::cli
