// A text argument with a NUL is refused with the place of the first NUL,
// counted in characters from 1, in the one wording of every front end.
#include "tractus/argument_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tractus::files {
namespace {

TEST(NulCharacterProblem, NamesTheFirstNulByItsCharacterFromOne) {
  using namespace std::string_literals;
  const std::pair<std::string, std::string> cases[] = {
      {"AA\0IY UW"s, "phonemes holds a NUL character at position 3"},
      {"\0"s, "phonemes holds a NUL character at position 1"},
      {"AA\0\0"s, "phonemes holds a NUL character at position 3"},
      {"AA IY\0"s, "phonemes holds a NUL character at position 6"},
      // Characters, not bytes: é is two bytes, ✓ three.
      {"caf\xC3\xA9\0"s, "phonemes holds a NUL character at position 5"},
      {"\xE2\x9C\x93 \0x"s, "phonemes holds a NUL character at position 3"},
  };
  for (const auto& [text, refusal] : cases) {
    EXPECT_EQ(nul_character_problem("phonemes", text), refusal) << text;
  }
}

TEST(NulCharacterProblem, TakesTextWithoutNul) {
  for (const std::string text : {"", "AA IY UW", "caf\xC3\xA9", "\t\n"}) {
    EXPECT_EQ(nul_character_problem("phonemes", text), std::nullopt) << text;
  }
}

TEST(NulCharacterRefusal, IsTheWordingOfEveryFrontEnd) {
  EXPECT_EQ(nul_character_refusal("the value of 'speaker'", 4),
            "the value of 'speaker' holds a NUL character at position 4");
}

}  // namespace
}  // namespace tractus::files
