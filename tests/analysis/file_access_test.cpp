// The open-by-path layer: separator mapping and the folder order.
#include "file_access.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace tractus::analysis {
namespace {

namespace fs = std::filesystem;

class FileAccessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() /
           ("tractus_file_access_" +
            std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an interrupted run may have left, since a stale file would change which folder
    // wins.
    fs::remove_all(root);
    fs::create_directories(root / "first" / "data" / "area");
    fs::create_directories(root / "second" / "data" / "area");
  }
  void TearDown() override { fs::remove_all(root); }
  // Binary mode keeps the bytes as given, and the temporary stream closes at the end of the
  // statement, so a read that follows sees the whole file. The parent folder must exist already.
  void write(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  fs::path root;
};

TEST_F(FileAccessTest, MapsBackslashesToThePlatformSeparator) {
  const std::string expected = std::string("data") +
                               static_cast<char>(fs::path::preferred_separator) + "area" +
                               static_cast<char>(fs::path::preferred_separator) + "Nt.are";
  EXPECT_EQ(platform_path(nasal_tract_path), expected);
}

TEST_F(FileAccessTest, TriesTheFoldersInOrderAndReusesTheBuffer) {
  write(root / "second" / "data" / "area" / "Nt.are", "from second");
  // The first folder does not exist and the next has no such file yet, so the search has to pass
  // both.
  DataFileAccess files({root / "missing", root / "first", root / "second"});
  std::string bytes = "old content";
  ASSERT_TRUE(files.read(nasal_tract_path, bytes));
  EXPECT_EQ(bytes, "from second");
  // The same object must now prefer the earlier folder, so it may not remember where it last found
  // the file. The explicit length 3 keeps the zero byte in the string.
  write(root / "first" / "data" / "area" / "Nt.are", std::string("a\0b", 3));
  ASSERT_TRUE(files.read(nasal_tract_path, bytes));
  EXPECT_EQ(bytes, std::string("a\0b", 3));
  EXPECT_FALSE(files.read(radiation_table_path, bytes));
  EXPECT_TRUE(bytes.empty());
}

}  // namespace
}  // namespace tractus::analysis
