// Text as every reader takes it: the line ends of any platform read alike
// and a UTF-8 byte-order mark dropped; a NUL byte and a UTF-16 or UTF-32
// file refused with the place and the reason.
#include "tractus/input_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tractus::files {
namespace {

TEST(DecodeText, ReadsEveryLineEndAsLineFeedAndDropsTheUtf8Mark) {
  const std::pair<std::string, std::string> cases[] = {
      {"a b\nc\n", "a b\nc\n"},
      {"a b\r\nc\r\n", "a b\nc\n"},
      {"a b\rc\r", "a b\nc\n"},
      {"a\r\r\nb\n\rc", "a\n\nb\n\nc"},  // CR, then CR LF; LF, then CR
      {"\xEF\xBB\xBF{\"x\": 1}\r\n", "{\"x\": 1}\n"},
      {"\xEF\xBB\xBF", ""},
      {"", ""},
      {"caf\xC3\xA9 \xEF\xBB\xBF", "caf\xC3\xA9 \xEF\xBB\xBF"},  // a mark inside is text
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(decode_text(bytes), text) << bytes;
}

TEST(DecodeText, RefusesANulByteWithItsPlaceAndOtherEncodingsByTheirMark) {
  using namespace std::string_literals;
  const std::pair<std::string, std::string> cases[] = {
      {"\0"s, "line 1, column 1: a NUL byte, which no text file holds"},
      {"ab\ncd\0e"s, "line 2, column 3: a NUL byte"},
      {"ab\r\ncd\rx\0"s, "line 3, column 2: a NUL byte"},
      {"\xEF\xBB\xBF\0"s, "line 1, column 1: a NUL byte"},
      {"\xFF\xFE"
       "a\0"s,
       "the file is UTF-16 text (it starts with a UTF-16 byte-order mark); "
       "save it as UTF-8"},
      {"\xFE\xFF\0a"s, "the file is UTF-16 text"},
      {"\xFF\xFE\0\0a\0\0\0"s, "the file is UTF-32 text"},
      {"\0\0\xFE\xFF\0\0\0a"s, "the file is UTF-32 text"},
  };
  for (const auto& [bytes, message] : cases) {
    try {
      (void)decode_text(bytes);
      ADD_FAILURE() << "decoded " << bytes.size() << " bytes";
    } catch (const NotText& error) {
      EXPECT_EQ(std::string(error.what()).rfind(message, 0), 0u) << error.what();
    }
  }
}

}  // namespace
}  // namespace tractus::files
