// UTF-8 as RFC 3629 defines it: where the first ill-formed byte lies, and
// the text with each ill-formed sequence replaced by U+FFFD.
#include "utf8_text.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tractus::cli {
namespace {

TEST(Utf8Text, FindsTheFirstIllFormedByteAndReplacesEach) {
  const std::string fffd = "\xEF\xBF\xBD";
  struct Case {
    std::string text;
    std::optional<std::size_t> first_invalid;
    std::string valid;
  };
  const std::vector<Case> cases{
      {"", std::nullopt, ""},
      {"plain ASCII", std::nullopt, "plain ASCII"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB5", std::nullopt,
       "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB5"},
      {"/\xFF", 1, "/" + fffd},
      {"a\x80z", 1, "a" + fffd + "z"},
      {"\xC3", 0, fffd},                                   // cut short
      {"\xEF\xBB{", 0, fffd + fffd + "{"},                 // a BOM cut short
      {"\xC0\xAF", 0, fffd + fffd},                        // overlong '/'
      {"\xE0\x80\xAF", 0, fffd + fffd + fffd},             // overlong, 3 bytes
      {"\xED\xA0\x80", 0, fffd + fffd + fffd},             // a surrogate
      {"\xF4\x90\x80\x80", 0, fffd + fffd + fffd + fffd},  // beyond U+10FFFF
      {"ok\xF0\x9F\x8E", 2, "ok" + fffd + fffd + fffd},    // a 4-byte form cut short
  };
  for (const Case& c : cases) {
    EXPECT_EQ(first_invalid_utf8(c.text), c.first_invalid) << c.text;
    EXPECT_EQ(valid_utf8(c.text), c.valid) << c.text;
    EXPECT_EQ(first_invalid_utf8(valid_utf8(c.text)), std::nullopt) << c.text;
  }
}

}  // namespace
}  // namespace tractus::cli
