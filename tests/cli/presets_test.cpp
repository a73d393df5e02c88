// Presets: the table of named shapes, its lookup and its errors.
#include "presets.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "command_error.hpp"
#include "json_text.hpp"

namespace tractus::cli {
namespace {

using ::testing::HasSubstr;

// Checks the table of named shapes from JSON text to lookup. The two presets here serve the lookup
// tests, while the malformed texts are written out in their own test. Errors in the text are
// FileFormatErrors and an unknown name is a CommandError, so the tests catch them separately. The
// last preset test reads the project's real file, which passes through the same parser.
constexpr const char* two_presets = R"({
  "AA": [2, 2, -1, 0, 1, 0, 0, 0],
  "nasal": [0, 0, 0, 0, 0, 0, 0, 0.4]
})";

TEST(PresetTable, FindsByNameThenIgnoringCase) {
  const PresetTable table = PresetTable::parse(two_presets);
  EXPECT_EQ(table.find("AA"), (Preset{2, 2, -1, 0, 1, 0, 0, 0}));
  EXPECT_EQ(table.find("aa"), table.find("AA"));
  // Index 7 is the last of the eight values; both 0.4s are read from the same decimal, so exact
  // equality holds.
  EXPECT_EQ(table.find("NASAL")[7], 0.4);
}

TEST(PresetTable, UnknownNameListsTheKnownOnes) {
  const PresetTable table = PresetTable::parse(two_presets);
  try {
    (void)table.find("XX");
    FAIL() << "found";
  } catch (const CommandError& error) {
    EXPECT_EQ(error.code(), ExitCode::bad_option);
    // The whole message is compared, including the list of names a user can choose from.
    EXPECT_STREQ(error.what(), "unknown preset 'XX'; known presets: AA, nasal");
  }
  EXPECT_EQ(table.find("AA")[0], 2);
}

TEST(PresetTable, MalformedFilesAreRefused) {
  // Each row breaks one rule: an outer list instead of an object, seven numbers, text as the
  // eighth value, and a number in place of the list. The last preset is complete, and only the
  // comma after it is wrong, so that error comes from the JSON parser and names no preset.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"[1, 2]", "one JSON object"},
      {R"({"AA": [1, 2, 3, 4, 5, 6, 7]})", "preset 'AA' is not a list of 8 numbers"},
      {R"({"AA": [1, 2, 3, 4, 5, 6, 7, "x"]})", "preset 'AA'"},
      {R"({"AA": 1})", "preset 'AA'"},
      {R"({"AA": [1, 2, 3, 4, 5, 6, 7, 8],})", "parse error"},
  };
  for (const auto& [text, message] : cases) {
    try {
      (void)PresetTable::parse(text);
      ADD_FAILURE() << "accepted " << text;
    } catch (const FileFormatError& error) {
      EXPECT_THAT(error.what(), HasSubstr(message)) << text;
    }
  }
}

TEST(PresetTable, TheProjectsPresetsHoldTheVowelsOfSay) {
  // The whole file is parsed before any lookup, so one malformed entry fails this test even if it
  // is not among the names below.
  const PresetTable table =
      PresetTable::parse(read_text_file(std::string(TRACTUS_SOURCE_DIR) + "/data/presets.json"));
  for (const char* name : {"AA", "IY", "UW", "neutral"}) {
    EXPECT_NO_THROW((void)table.find(name)) << name;
  }
}

TEST(ReadTextFile, MissingFileAndFolderAreBadFiles) {
  // Both paths are needed: the first cannot be opened, while on Linux a folder can be opened for
  // reading and fails only when it is read.
  for (const std::string& path :
       {std::string("/nonexistent/score.json"), std::string(TRACTUS_SOURCE_DIR) + "/data"}) {
    try {
      (void)read_text_file(path);
      ADD_FAILURE() << "read " << path;
    } catch (const CommandError& error) {
      EXPECT_EQ(error.code(), ExitCode::bad_file) << path;
      EXPECT_THAT(error.what(), HasSubstr(path));
    }
  }
}

}  // namespace
}  // namespace tractus::cli
