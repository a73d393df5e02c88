// The presets as the commands see them: the library's errors with the
// tool's exit statuses and unchanged messages.
#include <gtest/gtest.h>

#include <sstream>

#include "command_error.hpp"
#include "commands.hpp"

namespace tractus::cli {
namespace {

// Checks that preset errors from the utterance library reach the commands as a CommandError with
// the right exit status and the full message. One test looks names up in a small table; the other
// loads the project's presets through a command context, whose folder list decides where they are
// sought.
TEST(PresetLookup, UnknownNameIsABadOptionListingTheKnownOnes) {
  const utterance::PresetTable table = utterance::PresetTable::parse(
      R"({"AA": [2, 2, -1, 0, 1, 0, 0, 0], "nasal": [0, 0, 0, 0, 0, 0, 0, 0.4]})");
  try {
    (void)find_preset(table, "XX");
    FAIL() << "found";
  } catch (const CommandError& error) {
    EXPECT_EQ(error.code(), ExitCode::bad_option);
    EXPECT_STREQ(error.what(), "unknown preset 'XX'; known presets: AA, nasal");
  }
  // The name is found in another letter case, and the failed lookup before it has not harmed the
  // table.
  EXPECT_EQ(find_preset(table, "aa")[0], 2);
}

TEST(PresetLookup, MissingPresetsAreABadFile) {
  std::ostringstream out;
  std::ostringstream err;
  // The folder given is data itself, so the search is for data/data/presets.json, which the test
  // expects to be absent.
  const CommandContext context{out, err, false, {std::string(TRACTUS_SOURCE_DIR) + "/data"},
                               {},  {}};
  try {
    (void)load_presets(context);
    FAIL() << "loaded";
  } catch (const CommandError& error) {
    EXPECT_EQ(error.code(), ExitCode::bad_file);
    EXPECT_EQ(error.what(), "no data/presets.json in " + std::string(TRACTUS_SOURCE_DIR) + "/data");
  }
  // With the source folder and otherwise the same context loading works, so the error above came
  // from the folder alone.
  const CommandContext source{out, err, false, {TRACTUS_SOURCE_DIR}, {}, {}};
  EXPECT_NO_THROW((void)load_presets(source));
}

}  // namespace
}  // namespace tractus::cli
