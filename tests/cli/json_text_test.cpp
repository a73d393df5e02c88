// Whole files read in by the tool, and their errors; JSON text: the document
// is the one nlohmann's parser builds, and every error, a number beyond the
// double range too, names its line and column.
#include "json_text.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "command_error.hpp"

namespace tractus::cli {
namespace {

using ::testing::HasSubstr;

// Checks the two ways text gets into the tool: a path that cannot be read must end in a
// CommandError with the bad_file code, and JSON text must either give the document nlohmann's
// parser gives or throw FileFormatError. The failing cases share one pattern: ADD_FAILURE right
// after the call reports a call that returns, and the handler looks at the message.
TEST(ReadTextFile, MissingFileAndFolderAreBadFiles) {
  for (const std::string& path :
       {std::string("/nonexistent/score.json"), std::string(TRACTUS_SOURCE_DIR) + "/data"}) {
    try {
      (void)read_text_file(path, files::FileKind::score);
      ADD_FAILURE() << "read " << path;
    } catch (const CommandError& error) {
      EXPECT_EQ(error.code(), ExitCode::bad_file) << path;
      EXPECT_THAT(error.what(), HasSubstr(path));
    }
  }
}

TEST(ParseJson, BuildsTheSameDocumentAsNlohmann) {
  // 1e-400 is too small for a double and reads as zero, not as an error; 18446744073709551615 is
  // 2^64 - 1, the largest unsigned 64-bit integer.
  const char* every_kind =
      "{\"a\": [1, -2, 3.5, 1e-400, 18446744073709551615, true, null, \"x\\u00e9\"], "
      "\"b\": {\"c\": [[], {}, [[1]]]}, \"a2\": {}}";
  for (const char* text : {every_kind, "{\"k\": 1, \"k\": [2]}", "[]", "7", "\"text\"",
                           "[{\"x\": [1, {\"y\": 2}]}, 3]"}) {
    EXPECT_EQ(parse_json(text), nlohmann::json::parse(text)) << text;
  }
}

TEST(ParseJson, AnOverflowingNumberNamesItsLineAndColumn) {
  struct Case {
    const char* text;
    const char* place;
  };
  // The place is where the number starts: in the second case two spaces, "dx", the colon and a
  // space fill columns 1 to 8, so the minus sign stands at 9.
  for (const Case& c : {Case{"1e400", "value at line 1, column 1: "},
                        Case{"{\n  \"dx\": -1e400}", "value at line 2, column 9: "},
                        Case{"[1,\n\n 2E999, 3]", "value at line 3, column 2: "}}) {
    try {
      (void)parse_json(c.text);
      ADD_FAILURE() << "parsed " << c.text;
    } catch (const FileFormatError& error) {
      EXPECT_THAT(error.what(), HasSubstr(std::string(c.place) + "number overflow parsing"))
          << c.text;
      EXPECT_THAT(error.what(), ::testing::Not(HasSubstr("json.exception"))) << c.text;
    }
  }
  try {
    (void)parse_json("{\"nss\": 17,}");
    ADD_FAILURE();
  } catch (const FileFormatError& error) {
    // Column 12 is the closing brace, the first character that cannot follow the comma.
    EXPECT_THAT(error.what(), HasSubstr("parse error at line 1, column 12"));
  }
}

}  // namespace
}  // namespace tractus::cli
