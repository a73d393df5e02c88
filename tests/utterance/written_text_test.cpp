// Texts written out as the words they say, and their phrase boundaries.
#include <gtest/gtest.h>

#include "tractus/text.hpp"

namespace tractus::utterance {
namespace {

// The switch has no default: a value that is none of the enumerators falls through to '#', which
// no expected text holds, so such a boundary shows up as a failed comparison.
char mark_of(PhraseBoundary boundary) {
  switch (boundary) {
    case PhraseBoundary::continuation:
      return ',';
    case PhraseBoundary::clause:
      return ';';
    case PhraseBoundary::statement:
      return '.';
    case PhraseBoundary::exclamation:
      return '!';
    case PhraseBoundary::question:
      return '?';
  }
  return '#';
}

// The words apart by spaces, a spelled word in capitals, each phrase
// closed by the mark of its boundary: "hello, world."
std::string written(std::string_view text) {
  std::string result;
  for (const WrittenPhrase& phrase : write_out_text(text)) {
    for (const WrittenWord& word : phrase.words) {
      // The space goes before a word and never after one, so a mark sits directly on the word it
      // closes: "hello" and "," and " world" and "." give "hello, world."
      if (!result.empty()) result += ' ';
      std::string spelling = word.spelling;
      if (word.spelled) {
        // The shift holds for a to z alone ('n' - 'a' + 'A' is 'N'), so a spelled word must be
        // lower-case letters. Capitals in an expected text therefore mean a word said letter by
        // letter, not capitals in the source text.
        for (char& c : spelling) c = static_cast<char>(c - 'a' + 'A');
      }
      result += spelling;
    }
    result += mark_of(phrase.boundary);
  }
  return result;
}

struct Case {
  std::string text;
  std::string said;
};

// Four digits without a comma are read as a year, in pairs where that works: "1999" is nineteen
// ninety nine and "1905" has an "oh", but "2005" and "3000" go by thousands. A comma makes it a
// plain count, so "1,234" starts with one thousand. Leading zeros make the digits be read singly.
// The hyphen is a minus in "-4" but only parts the two numbers in "3-5".
TEST(WrittenText, NumbersAreWrittenOut) {
  const std::vector<Case> cases = {
      {"3", "three."},
      {"0", "zero."},
      {"13", "thirteen."},
      {"40", "forty."},
      {"99", "ninety nine."},
      {"100", "one hundred."},
      {"1000", "one thousand."},
      {"1999", "nineteen ninety nine."},
      {"1900", "nineteen hundred."},
      {"1905", "nineteen oh five."},
      {"2005", "two thousand five."},
      {"2024", "twenty twenty four."},
      {"3000", "three thousand."},
      {"1,234", "one thousand two hundred thirty four."},
      {"1,000,000", "one million."},
      {"123456789012345",
       "one hundred twenty three trillion four hundred fifty six billion seven hundred eighty nine "
       "million twelve thousand three hundred forty five."},
      {"3.5", "three point five."},
      {"0.25", "zero point two five."},
      {"a .5 b", "a point five b."},
      {"-4", "minus four."},
      {"it is -4", "it is minus four."},
      {"007", "zero zero seven."},
      {"1st 2nd 3rd 4th", "first second third fourth."},
      {"12th 20th 21st 100th", "twelfth twentieth twenty first one hundredth."},
      {"the 1990s", "the nineteen nineties."},
      {"50%", "fifty percent."},
      {"50 %", "fifty percent."},
      {"$3.50", "three dollars and fifty cents."},
      {"$1", "one dollar."},
      {"$2,000", "two thousand dollars."},
      {"\u00a35", "five pounds."},
      {"\u20ac2.5", "two point five euros."},
      {"3-5", "three five."},
  };
  for (const Case& c : cases) {
    // The trace adds the input to a failure's output, and EXPECT lets the remaining cases run.
    SCOPED_TRACE(c.text);
    EXPECT_EQ(written(c.text), c.said);
  }
}

// The same abbreviation changes with its place: "Dr." before a name is doctor and after one is
// drive, and likewise "St." is saint or street. The dot of an abbreviation inside a sentence
// closes no phrase. "U.S.A." with dots is spelled, while "UK" without them stays one word.
TEST(WrittenText, AbbreviationsAndSymbolsAreExpanded) {
  const std::vector<Case> cases = {
      {"Dr. Smith", "doctor smith."},
      {"Elm Dr.", "elm drive."},
      {"St. Louis", "saint louis."},
      {"Main St.", "main street."},
      {"Mr. Jones and Mrs. Jones", "mister jones and missus jones."},
      {"Prof. Lee", "professor lee."},
      {"Smith vs. Jones", "smith versus jones."},
      {"pens, ink, etc. and more", "pens, ink, et cetera and more."},
      {"e.g. this", "for example this."},
      {"i.e. that", "that is that."},
      {"No. 5", "number five."},
      {"at 9 a.m. today", "at nine A M today."},
      {"the U.S.A. and the UK", "the U S A and the uk."},
      {"J. Smith", "J smith."},
      {"rock & roll", "rock and roll."},
      {"well-known", "well known."},
      {"don't", "don't."},
      {"Caf\u00e9 Dvo\u0159\u00e1k Stra\u00dfe", "cafe dvorak strasse."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(written(c.text), c.said);
  }
}

// A text that ends without a closing mark, or on a comma, still ends as a statement: "a, b," gives
// "a, b." A run of marks gives one boundary, so "?!" is just a question. A blank line ends a
// statement, while a single line break is only a space. "No." closes a phrase here because no
// number follows it, unlike "No. 5".
TEST(WrittenText, PunctuationGivesThePhraseBoundaries) {
  const std::vector<Case> cases = {
      {"Hello, world.", "hello, world."},
      {"hello world", "hello world."},
      {"Is it here?", "is it here?"},
      {"Stop! Now.", "stop! now."},
      {"one; two: three", "one; two; three."},
      {"wait... what?", "wait; what?"},
      {"wait\u2026 what?", "wait; what?"},
      {"one - two -- three \u2014 four", "one; two; three; four."},
      {"a (b) c [d] e", "a, b, c, d, e."},
      {"Really?!", "really?"},
      {"He said \"no.\" Then", "he said no. then."},
      {"\u201cWhy?\u201d she asked.", "why? she asked."},
      {"one\n\ntwo", "one. two."},
      {"one\ntwo", "one two."},
      {"a, b,", "a, b."},
      {"No. I won't.", "no. i won't."},
      {"Dr. Smith left. He sat.", "doctor smith left. he sat."},
      {"It is on Main St. Then we go.", "it is on main street. then we go."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(written(c.text), c.said);
  }
}

TEST(WrittenText, TheWordsOfANumberShareItsSpanAndOthersKeepTheirOwn) {
  const std::vector<WrittenPhrase> phrases = write_out_text("It was $21.50 in Dr. Who's time");
  // A reference into phrases, which must therefore outlive it; at() throws if the text gave no
  // phrase.
  const std::vector<WrittenWord>& words = phrases.at(0).words;
  // The checks below index up to words[9] without a bounds check, so a shorter result has to end
  // the test here.
  ASSERT_GE(words.size(), 10u);
  EXPECT_EQ(words[0].span, (TextSpan{0, 2, 0, 2}));
  // twenty one dollars and fifty cents: "$21.50", bytes 7..12.
  for (std::size_t i = 2; i < 8; ++i) EXPECT_EQ(words[i].span, (TextSpan{7, 6, 7, 6})) << i;
  // Index 9 follows from it, was, the six words of the price (2 to 7) and in. The span beginning
  // at byte 17 has length 3, so it takes in the dot of "Dr."
  EXPECT_EQ(words[9].spelling, "doctor");
  EXPECT_EQ(words[9].span, (TextSpan{17, 3, 17, 3}));
}

TEST(WrittenText, CapitalsAreMarked) {
  // The words are copied out of the returned phrases, so they do not depend on how long those
  // live.
  const std::vector<WrittenWord> words = write_out_text("NASA and Nasa and I").at(0).words;
  // The words are NASA, and, Nasa, and, I, so the even indexes are the ones of interest. One
  // capital at the start does not count, nor does a word of a single capital letter such as I.
  EXPECT_TRUE(words[0].capitals);
  EXPECT_FALSE(words[2].capitals);
  EXPECT_FALSE(words[4].capitals);
}

}  // namespace
}  // namespace tractus::utterance
