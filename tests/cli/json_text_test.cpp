// Whole files read in by the tool, and their errors.
#include "json_text.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "command_error.hpp"

namespace tractus::cli {
namespace {

using ::testing::HasSubstr;

TEST(ReadTextFile, MissingFileAndFolderAreBadFiles) {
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
