// Where the tool looks for data/.
#include "data_folders.hpp"

#include <gtest/gtest.h>

#include "command_error.hpp"

namespace tractus::cli {
namespace {

namespace fs = std::filesystem;

// Checks which folders are searched for data/, given an optional choice, the path of the program
// and the source folder. Without a choice three folders come back in order of preference; with
// one, it stands alone and is checked at once.
TEST(DataFolders, DefaultOrderIsCurrentInstalledSource) {
  const std::vector<fs::path> folders = data_folders(std::nullopt, "/opt/t/bin/tractus", "/src");
  ASSERT_EQ(folders.size(), 3u);
  // An empty path joined with data gives the relative path data, hence the current folder.
  EXPECT_EQ(folders[0], fs::path());
  // Paths compare by their parts, so the .. must come back unresolved.
  EXPECT_EQ(folders[1], fs::path("/opt/t/bin/../share/tractus"));
  EXPECT_EQ(folders[2], fs::path("/src"));
}

TEST(DataFolders, TheOptionIsTheOnlyFolderAndMustHoldData) {
  const fs::path source(TRACTUS_SOURCE_DIR);
  EXPECT_EQ(data_folders(source, "/opt/t/bin/tractus", "/src"), std::vector<fs::path>{source});
  try {
    (void)data_folders(source / "data", "/opt/t/bin/tractus", "/src");
    FAIL() << "accepted a folder without data/";
  } catch (const CommandError& error) {
    EXPECT_EQ(error.code(), ExitCode::bad_option);
  }
}

}  // namespace
}  // namespace tractus::cli
