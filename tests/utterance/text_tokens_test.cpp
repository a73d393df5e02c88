// The tokens of a text and the texts refused: every refusal names its
// problem and the character at fault, and nothing but letters, digits,
// spaces and the punctuation read passes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tractus/text.hpp"

namespace tractus::utterance {
namespace {

using ::testing::HasSubstr;

TEST(TextTokens, WordsNumbersAndMarksKeepTheirPlacesInBytesAndCharacters) {
  // é takes two bytes, the curly apostrophe and the dashes three.
  const std::vector<TextToken> tokens =
      tokenize_text("Caf\u00e9\u2019s 3rd\u2014\u201cok\u201d\u2026\n\nNo");
  // Text holds the token as normalized, while span measures the source, so their lengths may
  // differ: "..." has three characters but stands for one in the text.
  struct Expected {
    TokenKind kind;
    std::string text;
    TextSpan span;
    bool space_before;
    bool paragraph_before;
  };
  // "Caf" is 3 bytes, é 2, the apostrophe 3 and "s" 1: 9 bytes but 6 characters. After the space
  // the digit is thus at byte 10 and character 7, and from there the two offsets drift further
  // apart with each dash or curly quote. The letters lose their accent and the marks become ASCII.
  // The first token counts as having a space before it, and "rd" has none, which keeps it tied to
  // its number.
  const std::vector<Expected> expected = {
      {TokenKind::word, "Cafe's", {0, 9, 0, 6}, true, false},
      {TokenKind::number, "3", {10, 1, 7, 1}, true, false},
      {TokenKind::word, "rd", {11, 2, 8, 2}, false, false},
      {TokenKind::punctuation, "--", {13, 3, 10, 1}, false, false},
      {TokenKind::punctuation, "\"", {16, 3, 11, 1}, false, false},
      {TokenKind::word, "ok", {19, 2, 12, 2}, false, false},
      {TokenKind::punctuation, "\"", {21, 3, 14, 1}, false, false},
      {TokenKind::punctuation, "...", {24, 3, 15, 1}, false, false},
      {TokenKind::word, "No", {29, 2, 18, 2}, true, true},
  };
  // Fatal on a mismatch, because the loop indexes expected by the positions of tokens.
  ASSERT_EQ(tokens.size(), expected.size());
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(tokens[i].kind, expected[i].kind);
    EXPECT_EQ(tokens[i].text, expected[i].text);
    EXPECT_EQ(tokens[i].span, expected[i].span);
    EXPECT_EQ(tokens[i].space_before, expected[i].space_before);
    EXPECT_EQ(tokens[i].paragraph_before, expected[i].paragraph_before);
  }
}

TEST(TextTokens, RunsOfStopsAndHyphensAreOneMarkAndAnApostropheJoinsOnlyLetters) {
  const std::vector<TextToken> tokens = tokenize_text("Wait... a--b don't 'x' dogs'");
  std::vector<std::string> texts;
  for (const TextToken& token : tokens) texts.push_back(token.text);
  // The apostrophe in "don't" has a letter on both sides and stays inside the word. Around "x" and
  // after "dogs" it has a letter on one side at most, so it becomes a token of its own.
  EXPECT_EQ(texts, (std::vector<std::string>{"Wait", "...", "a", "--", "b", "don't", "'", "x", "'",
                                             "dogs", "'"}));
}

// One refused text and what its error must report. The character is an offset from 0, but messages
// count from 1: the bell in "ab\acd" has offset 2 and is reported "at character 3".
struct Refusal {
  std::string name;
  std::string text;
  TextProblem problem;
  std::size_t character;  // from 0
  std::string said;       // a part of the message
};

// The std::string constructor can repeat a single character only; this repeats a longer piece such
// as "a ". Zero times gives an empty string.
std::string repeated(const std::string& piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// Through write_out_text, which tokenizes first and refuses a text without
// words itself.
TEST(TextRefusals, EveryFaultIsNamedAtItsCharacter) {
  // Some rows also fix which fault wins. A megabyte of one letter is too_long rather than
  // word_too_long, and 16385 spaces are too_long rather than empty, so size is judged first. The
  // text with a NUL is built with an explicit length, since a plain literal would stop at the NUL.
  // In the cut sequence é takes 2 bytes and "a" 1, so the fault is at byte 4 but character 3.
  // Commas do not count as digits: 1 and five groups of 000 make 16. Digits after a decimal point
  // are counted apart, so the fault in "1.1234567890123456" is at offset 2.
  const std::vector<Refusal> refusals = {
      {"a megabyte of text", std::string(1u << 20, 'a'), TextProblem::too_long, 0,
       "the text has 1048576 bytes; at most 16384 are read"},
      {"one byte over the limit", std::string(max_text_bytes + 1, ' '), TextProblem::too_long, 0,
       "16385 bytes"},
      {"a bell", "ab\acd", TextProblem::control_character, 2,
       "control character U+0007 at character 3"},
      {"a NUL", std::string("ab\0cd", 5), TextProblem::control_character, 2, "U+0000"},
      {"an escape sequence", "\x1b[31mred", TextProblem::control_character, 0, "U+001B"},
      {"DEL", "a\x7f", TextProblem::control_character, 1, "U+007F"},
      {"a C1 control", "a\u0085b", TextProblem::control_character, 1, "U+0085"},
      {"a zero-width space", "a\u200bb", TextProblem::control_character, 1, "U+200B"},
      {"a byte order mark", "\ufeffhello", TextProblem::control_character, 0, "U+FEFF"},
      {"a stray continuation byte", "ab\x80", TextProblem::invalid_utf8, 2,
       "the byte 0x80 at byte 3 (at character 3) is no UTF-8 character"},
      {"an overlong form", "\xc0\xaf", TextProblem::invalid_utf8, 0, "0xC0"},
      {"a surrogate", "a\xed\xa0\x80", TextProblem::invalid_utf8, 1, "0xED"},
      {"a cut sequence", "\u00e9a\xe2\x82", TextProblem::invalid_utf8, 2,
       "at byte 4 (at character 3)"},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", TextProblem::invalid_utf8, 0, "0xF4"},
      {"Greek", "ok \u03b1\u03b2", TextProblem::unknown_character, 3, "'\u03b1' (U+03B1)"},
      {"an emoji", "hi \U0001F600", TextProblem::unknown_character, 3, "U+1F600"},
      {"a hash", "a#b", TextProblem::unknown_character, 1, "'#' (U+0023) at character 2"},
      {"an at sign", "me@home", TextProblem::unknown_character, 2, "'@'"},
      {"a slash", "and/or", TextProblem::unknown_character, 3, "'/'"},
      {"a plus", "1+1", TextProblem::unknown_character, 1, "'+'"},
      {"an asterisk", "*bold*", TextProblem::unknown_character, 0, "'*'"},
      {"an underscore", "snake_case", TextProblem::unknown_character, 5, "'_'"},
      {"angle brackets", "<b>", TextProblem::unknown_character, 0, "'<'"},
      {"braces", "a {b}", TextProblem::unknown_character, 2, "'{'"},
      {"a backslash", "a\\b", TextProblem::unknown_character, 1, "'\\'"},
      {"a tilde", "~a", TextProblem::unknown_character, 0, "'~'"},
      {"an equals sign", "a=b", TextProblem::unknown_character, 1, "'='"},
      {"a word of 500 letters", "say " + std::string(500, 'a'), TextProblem::word_too_long, 4,
       "the word at character 5 has 500 letters; at most 50 are read"},
      {"a word of 51 letters", std::string(51, 'b'), TextProblem::word_too_long, 0, "51 letters"},
      {"a number of 20 digits", "12345678901234567890", TextProblem::number_too_long, 0,
       "the number at character 1 has 20 digits; at most 15 are read"},
      {"a number of 16 digits", "x 1234567890123456", TextProblem::number_too_long, 2, "16 digits"},
      {"16 digits in groups", "1,000,000,000,000,000", TextProblem::number_too_long, 0,
       "16 digits"},
      {"16 decimals", "1.1234567890123456", TextProblem::number_too_long, 2, "16 digits"},
      {"an empty text", "", TextProblem::empty, 0, "no word to say"},
      {"spaces and line ends", " \t\r\n \u00a0", TextProblem::empty, 0, "no word to say"},
      {"punctuation alone", "...!? \"()\"", TextProblem::empty, 0, "no word to say"},
  };
  // The exception is caught by hand because its problem, place and message are all compared, which
  // EXPECT_THROW alone would not allow.
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.name);
    try {
      (void)write_out_text(refusal.text);
      // Reached only if nothing was thrown. ADD_FAILURE is not fatal, so the remaining rows still
      // run.
      ADD_FAILURE() << "not refused";
    } catch (const TextError& error) {
      EXPECT_EQ(error.problem(), refusal.problem);
      EXPECT_EQ(error.where().character_offset, refusal.character);
      // A substring is enough, which leaves the rest of the wording free to change without
      // touching the table.
      EXPECT_THAT(error.what(), HasSubstr(refusal.said));
    }
  }
}

// The counterpart of the refusals: a check that used >= in place of > would pass the table above
// and fail here.
TEST(TextRefusals, TheLimitsThemselvesAreRead) {
  // Two bytes, 8192 times, make exactly the 16384 bytes allowed. Single letters keep the word
  // limit out of play.
  EXPECT_NO_THROW((void)write_out_text(repeated("a ", max_text_bytes / 2)));
  EXPECT_NO_THROW((void)write_out_text(std::string(max_word_letters, 'b')));
  // Fifteen digits on each side of the point: the limit holds for each side, not for the 30
  // together.
  EXPECT_NO_THROW((void)write_out_text("123456789012345.123456789012345"));
  // Tab, carriage return, line feed, no-break space and line separator are accepted, unlike the
  // zero-width space and the other control characters in the table.
  EXPECT_NO_THROW((void)write_out_text("tab\there\r\nand\u00a0there\u2028"));
}

TEST(TextRefusals, TheSpanOfALongWordCoversIt) {
  try {
    (void)tokenize_text("x " + std::string(500, 'z') + " y");
    ADD_FAILURE() << "not refused";
  } catch (const TextError& error) {
    // The span runs over all 500 letters and does not stop at the limit of 50. It starts at 2,
    // after "x ", and since the text is ASCII its byte and character halves are equal. Here
    // tokenize_text is called directly, so the refusal comes from the tokenizer itself.
    EXPECT_EQ(error.where(), (TextSpan{2, 500, 2, 500}));
  }
}

}  // namespace
}  // namespace tractus::utterance
