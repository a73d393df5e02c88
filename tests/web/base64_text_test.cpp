// Base64 for the sound in the API's JSON: RFC 4648's test vectors, every
// byte back as it was, and the text refused with its place.
#include "base64_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tractus::cli {
namespace {

TEST(Base64, EncodesAndDecodesTheStandardVectors) {
  const struct {
    std::string bytes;
    std::string text;
  } vectors[] = {{"", ""},
                 {"f", "Zg=="},
                 {"fo", "Zm8="},
                 {"foo", "Zm9v"},
                 {"foob", "Zm9vYg=="},
                 {"fooba", "Zm9vYmE="},
                 {"foobar", "Zm9vYmFy"}};
  for (const auto& v : vectors) {
    EXPECT_EQ(base64_text(v.bytes), v.text);
    // Starting from "old" shows that decoding replaces what the string held instead of adding to
    // it, even for the empty text.
    std::string decoded = "old";
    EXPECT_FALSE(decode_base64(v.text, decoded)) << v.text;
    EXPECT_EQ(decoded, v.bytes);
  }
  std::string every_byte;
  // 256 bytes are 85 groups of three and one left over, so this round trip also ends in padding.
  for (int b = 0; b < 256; ++b) every_byte += static_cast<char>(b);
  std::string back;
  EXPECT_FALSE(decode_base64(base64_text(every_byte), back));
  EXPECT_EQ(back, every_byte);
}

// The length is checked before the characters: "Zm9v Yg==" is refused for its 9 characters, while
// "Zm9vY g=" has 8 and so is refused for the space. Places count from 1, which makes that space
// character 6.
TEST(Base64, RefusesTextThatIsNoBase64WithItsPlace) {
  const struct {
    std::string text;
    std::string fault;
  } cases[] = {
      {"Zm9", "base64 text has a multiple of 4 characters; this has 3"},
      {"Zm9v Yg==", "base64 text has a multiple of 4 characters; this has 9"},
      {"Zm9vY g=", "a character that is no base64 at character 6"},
      {"Zg==Zm8=", "padding before the end at character 3"},
      {"Z===", "padding before the end at character 2"},
      {"Zm9-", "a character that is no base64 at character 4"},
      {"data:aud", "a character that is no base64 at character 5"},
  };
  for (const auto& c : cases) {
    std::string bytes = "old";
    const auto fault = decode_base64(c.text, bytes);
    // A missing fault must stop the test, as the next line dereferences it.
    ASSERT_TRUE(fault) << c.text;
    EXPECT_EQ(*fault, c.fault);
    // A refusal leaves the output empty, with neither the old content nor a part of the new.
    EXPECT_TRUE(bytes.empty());
  }
}

}  // namespace
}  // namespace tractus::cli
