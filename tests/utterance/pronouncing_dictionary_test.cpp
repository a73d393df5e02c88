// The pronouncing dictionary: its format, its refusals, and the copy under
// data/english.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "tractus/speech.hpp"
#include "tractus/text.hpp"

namespace tractus::utterance {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// EXPECT_EQ cannot take a bare braced list as an argument, so this gives the list a type. A stress
// of -1 stands for a phone written without a digit, as the consonants are.
Pronunciation phones(std::initializer_list<LexicalPhone> list) { return list; }

TEST(PronouncingDictionary, FindsTheWordsOfItsFileAndNothingElse) {
  // The second entry ends in a carriage return and a newline, the others in a newline alone; its
  // last phone must still read as T.
  const PronouncingDictionary dictionary = PronouncingDictionary::parse(
      "# a header\n# of two lines\nabc EY1 B IY2 S IY0\ndon't D OW1 N T\r\nhello HH AH0 L OW1\n");
  // The two header lines are not counted as words.
  EXPECT_EQ(dictionary.size(), 3u);
  EXPECT_EQ(dictionary.find("hello"), phones({{"HH", -1}, {"AH", 0}, {"L", -1}, {"OW", 1}}));
  EXPECT_EQ(dictionary.find("abc"),
            phones({{"EY", 1}, {"B", -1}, {"IY", 2}, {"S", -1}, {"IY", 0}}));
  EXPECT_EQ(dictionary.find("don't"), phones({{"D", -1}, {"OW", 1}, {"N", -1}, {"T", -1}}));
  // A word that is not there gives an empty pronunciation, not an exception. The match is exact: a
  // prefix, a trailing space or a capital is enough to miss.
  EXPECT_TRUE(dictionary.find("hell").empty());
  EXPECT_TRUE(dictionary.find("hello ").empty());
  EXPECT_TRUE(dictionary.find("Hello").empty());
  EXPECT_TRUE(dictionary.find("").empty());
  EXPECT_TRUE(dictionary.contains("abc"));
  EXPECT_FALSE(dictionary.contains("zzz"));
  // Words are indexed from 0 in the order of the file, with header lines left out.
  EXPECT_EQ(dictionary.word(1), "don't");
}

TEST(PronouncingDictionary, RefusesAMalformedFileNamingTheLine) {
  struct Fault {
    std::string name;
    std::string text;
    std::string said;
  };
  const std::vector<Fault> faults = {
      {"out of order", "b B IY1\na EY1\n", "line 2: the word does not follow"},
      {"a word twice", "a EY1\na AH0\n", "line 2: the word does not follow"},
      {"capitals", "Hello HH AH0 L OW1\n", "line 1: expected a word"},
      {"two spaces", "# x\na  EY1\n", "line 2: expected a word"},
      {"a vowel without stress", "a EY\n", "line 1"},
      {"a consonant with stress", "b B1 IY1\n", "line 1"},
      {"stress 3", "a EY3\n", "line 1"},
      {"an unknown phone", "a EY1 QQ\n", "line 1"},
      {"no phones", "a\n", "line 1"},
      {"a trailing space", "a EY1 \n", "line 1"},
      {"only an apostrophe", "' EY1\n", "line 1"},
      {"a tab", "a\tEY1\n", "line 1"},
      {"no word at all", "# nothing\n\n", "the dictionary holds no word"},
  };
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.name);
    try {
      (void)PronouncingDictionary::parse(fault.text);
      ADD_FAILURE() << "not refused";
    } catch (const EnglishDataError& error) {
      EXPECT_THAT(error.what(), HasSubstr(fault.said));
    }
  }
}

TEST(PronouncingDictionary, AMissingFileNamesItAndTheFolders) {
  // A folder that does not exist is treated like one without the file, and the message names it.
  try {
    (void)PronouncingDictionary::load({fs::path("/nonexistent/tractus")});
    ADD_FAILURE() << "not refused";
  } catch (const EnglishDataError& error) {
    EXPECT_STREQ(error.what(), "no data/english/cmudict.txt in /nonexistent/tractus");
  }
}

// The copy the reader uses: the CMU dictionary's words, every phone one the
// phoneme table speaks.
TEST(PronouncingDictionary, TheCopyHoldsTheCmuWordsInPhonesThePhonemeTableSpeaks) {
  const std::vector<fs::path> folders = {fs::path(TRACTUS_SOURCE_DIR)};
  const PronouncingDictionary dictionary = PronouncingDictionary::load(folders);
  const PhonemeTable table = PhonemeTable::load(folders);
  EXPECT_GT(dictionary.size(), 120000u);
  EXPECT_EQ(dictionary.find("world"), phones({{"W", -1}, {"ER", 1}, {"L", -1}, {"D", -1}}));
  EXPECT_EQ(dictionary.find("information"), phones({{"IH", 2},
                                                    {"N", -1},
                                                    {"F", -1},
                                                    {"ER", 0},
                                                    {"M", -1},
                                                    {"EY", 1},
                                                    {"SH", -1},
                                                    {"AH", 0},
                                                    {"N", -1}}));
  // Unknown phones are gathered and checked once after the loop, so a phone missing from the table
  // gives one failure rather than thousands.
  std::vector<std::string> unknown;
  std::size_t without_primary = 0;
  for (std::size_t i = 0; i < dictionary.size(); ++i) {
    bool primary = false;
    for (const LexicalPhone& phone : dictionary.pronunciation(i)) {
      if (!table.find(phone.symbol)) unknown.push_back(phone.symbol);
      primary = primary || phone.stress == 1;
    }
    // Counts the words in which no phone has stress 1. The limit below uses whole division: 123456
    // words would allow fewer than 1234 of them.
    without_primary += primary ? 0 : 1;
  }
  // The streamed part is evaluated only when the expectation fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(unknown.empty()) << unknown.front();
  // A few reduced words (a, the, of) have no primary stress.
  EXPECT_LT(without_primary, dictionary.size() / 100);
}

}  // namespace
}  // namespace tractus::utterance
