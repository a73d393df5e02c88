// Presets: the table of named shapes, its lookup, its errors, and the data
// folder it is read from.
#include "tractus/presets.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

namespace tractus::utterance {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// One key is in capitals and one in small letters, so a lookup can differ in case from the stored
// name in both directions. The last of the eight numbers is the one nonzero entry of "nasal".
constexpr const char* two_presets = R"({
  "AA": [2, 2, -1, 0, 1, 0, 0, 0],
  "nasal": [0, 0, 0, 0, 0, 0, 0, 0.4]
})";

TEST(PresetTable, FindsByNameThenIgnoringCase) {
  const PresetTable table = PresetTable::parse(two_presets);
  EXPECT_EQ(table.find("AA"), (Preset{2, 2, -1, 0, 1, 0, 0, 0}));
  // No key is spelled "aa", so this succeeds through the match that ignores case, which must lead
  // to the same entry as the exact one.
  EXPECT_EQ(table.find("aa"), table.find("AA"));
  EXPECT_EQ(table.find("NASAL")[7], 0.4);
  // The names come back as the file spells them, not folded to one case.
  EXPECT_EQ(table.names(), (std::vector<std::string>{"AA", "nasal"}));
}

TEST(PresetTable, UnknownNameListsTheKnownOnes) {
  const PresetTable table = PresetTable::parse(two_presets);
  try {
    (void)table.find("XX");
    // FAIL leaves the test function at once, so the lookup after the catch runs when the refusal
    // came as expected.
    FAIL() << "found";
  } catch (const UnknownPreset& error) {
    // STREQ compares the characters; EXPECT_EQ on two C strings would compare their addresses.
    EXPECT_STREQ(error.what(), "unknown preset 'XX'; known presets: AA, nasal");
  }
  EXPECT_EQ(table.find("AA")[0], 2);
}

TEST(PresetTable, MalformedFilesAreRefused) {
  // In order: a list in place of the object, seven numbers, eight entries with a string among
  // them, a bare number, and a trailing comma, which already fails as JSON.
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
      // ADD_FAILURE records the failure and goes on, so one accepted text does not hide the cases
      // after it.
      ADD_FAILURE() << "accepted " << text;
    } catch (const PresetsFileError& error) {
      EXPECT_THAT(error.what(), HasSubstr(message)) << text;
    }
  }
}

TEST(PresetTable, TheProjectsPresetsHoldTheVowelsOfSay) {
  const PresetTable table = PresetTable::load({fs::path(TRACTUS_SOURCE_DIR)});
  for (const char* name : {"AA", "IY", "UW", "neutral"}) {
    EXPECT_NO_THROW((void)table.find(name)) << name;
  }
}

// A scratch tree of data folders, removed at the end of each test.
class DataFolderTree : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* folder : {"a/data", "b/data", "c/data"})
      fs::create_directories(root_ / folder);
  }
  // GoogleTest calls this after a failed assertion too, so a failing test leaves no files for the
  // next one.
  void TearDown() override { fs::remove_all(root_); }

  // The process id keeps test programs running at the same time apart. Tests within one process
  // share the path, which is why TearDown must empty it.
  const fs::path root_ =
      fs::temp_directory_path() / ("tractus-folders-" + std::to_string(getpid()));
};

TEST_F(DataFolderTree, FindDataFileTakesTheFirstFolderThatHasTheFile) {
  // The unnamed stream is destroyed at the end of the statement, which closes the file before the
  // lookup.
  std::ofstream(root_ / "b/data/presets.json") << "{}";
  std::ofstream(root_ / "c/data/presets.json") << "{}";
  const std::vector<fs::path> folders{root_ / "a", root_ / "b", root_ / "c"};
  EXPECT_EQ(find_data_file(folders, "data/presets.json"), root_ / "b/data/presets.json");
  EXPECT_EQ(find_data_file(folders, "data/other.json"), std::nullopt);
  // A folder in the place of the file is found, and its read refused, rather
  // than passed over for another folder's file.
  fs::create_directories(root_ / "a/data/presets.json");
  EXPECT_EQ(find_data_file(folders, "data/presets.json"), root_ / "a/data/presets.json");
  try {
    (void)PresetTable::load(folders);
    ADD_FAILURE() << "a folder loaded as the presets";
  } catch (const PresetsFileError& error) {
    EXPECT_EQ(std::string(error.what()),
              (root_ / "a/data/presets.json").string() + " is not a regular file but a folder");
  }
}

TEST_F(DataFolderTree, LoadReadsTheFirstPresetsAndNamesTheFileOfAnError) {
  std::ofstream(root_ / "b/data/presets.json") << R"({"AA": [1, 2, 3, 4, 5, 6, 7, 8]})";
  // This file is malformed, so the load below succeeds only if reading stops at the one in b.
  std::ofstream(root_ / "c/data/presets.json") << "[]";
  EXPECT_EQ(PresetTable::load({root_ / "a", root_ / "b", root_ / "c"}).find("AA")[7], 8);

  // The message says which file is wrong, or where none was found.
  const fs::path malformed = root_ / "c/data/presets.json";
  // Folder a holds no presets, so the first case reads c's file. The second finds none and lists
  // the folders in the order searched.
  const std::vector<std::pair<std::vector<fs::path>, std::string>> refused{
      {{root_ / "a", root_ / "c"},
       malformed.string() + ": the presets must be one JSON object from names to 8 numbers"},
      {{root_ / "a", root_ / "none"},
       "no data/presets.json in " + (root_ / "a").string() + ", " + (root_ / "none").string()},
  };
  for (const auto& [folders, message] : refused) {
    try {
      (void)PresetTable::load(folders);
      ADD_FAILURE() << "loaded " << message;
    } catch (const PresetsFileError& error) {
      EXPECT_EQ(error.what(), message);
    }
  }
}

}  // namespace
}  // namespace tractus::utterance
