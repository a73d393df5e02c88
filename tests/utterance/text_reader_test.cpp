// A text read into words with phones: the dictionary first, then endings,
// spelling and the letter-to-sound rules; one reader for many texts and
// threads.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "tractus/text.hpp"

namespace tractus::utterance {
namespace {

namespace fs = std::filesystem;

// A function-local static is built once, on the first call, and C++ guards that construction
// against concurrent callers. Loading therefore happens once for the tests that call this, and the
// const reference limits them to const methods. If loading throws, the next call tries again.
const TextReader& reader() {
  static const TextReader loaded({fs::path(TRACTUS_SOURCE_DIR)});
  return loaded;
}

// Joins the phones with single spaces and writes a stress digit after a symbol only when stress is
// 0 or more. A negative stress adds nothing, so "world" gives "W ER1 L D": the vowel carries its
// digit, the consonants stand bare.
std::string phones_of(const ReadWord& word) {
  std::string text;
  for (const LexicalPhone& phone : word.phones) {
    if (!text.empty()) text += ' ';
    text += phone.symbol + (phone.stress >= 0 ? std::to_string(phone.stress) : "");
  }
  return text;
}

TEST(TextReader, HelloWorldIsTwoPhrasesOfDictionaryWords) {
  const std::vector<ReadPhrase> phrases = reader().read("Hello, world.");
  ASSERT_EQ(phrases.size(), 2u);
  EXPECT_EQ(phrases[0].boundary, PhraseBoundary::continuation);
  EXPECT_EQ(phrases[1].boundary, PhraseBoundary::statement);
  // The underscore stands where one phrase ends and the next begins.
  EXPECT_EQ(phoneme_string(phrases), "HH AH0 L OW1 _ W ER1 L D");
  const ReadWord& hello = phrases[0].words.at(0);
  const ReadWord& world = phrases[1].words.at(0);
  EXPECT_EQ(hello.origin, WordOrigin::dictionary);
  // A span is byte offset, byte length, character offset, character length. In plain ASCII the two
  // pairs agree: the comma is at 5 and the space at 6, so "world" starts at 7.
  EXPECT_EQ(hello.span, (TextSpan{0, 5, 0, 5}));
  EXPECT_EQ(world.span, (TextSpan{7, 5, 7, 5}));
}

TEST(TextReader, EachWordFindsItsPronunciation) {
  struct Case {
    std::string written;
    WordOrigin origin;
    std::string phones;
  };
  // The possessive ending follows the last sound of the base word: IH0 Z after CH, S after P, Z
  // after a vowel. "FBI" shows that the dictionary wins over spelling when it has the capitals.
  const std::vector<Case> cases = {
      {"world", WordOrigin::dictionary, "W ER1 L D"},
      {"don't", WordOrigin::dictionary, "D OW1 N T"},
      // Possessives of dictionary words the dictionary lacks.
      {"glitch's", WordOrigin::dictionary, "G L IH1 CH IH0 Z"},
      {"ketchup's", WordOrigin::dictionary, "K EH1 CH AH0 P S"},
      {"sofa's", WordOrigin::dictionary, "S OW1 F AH0 Z"},
      // Capitals the dictionary lacks, and words without a vowel letter,
      // are spelled.
      {"XQZ", WordOrigin::spelled, "EH1 K S K Y UW1 Z IY1"},
      {"brrr", WordOrigin::spelled, "B IY1 AA1 R AA1 R AA1 R"},
      {"FBI", WordOrigin::dictionary, "EH1 F B IY1 AY1"},
      {"U.S.", WordOrigin::spelled, "Y UW1"},
      {"blorft", WordOrigin::letter_to_sound, "B L AO1 R F T"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    // Only the first word of the first phrase is compared, which is why the row for "U.S." expects
    // the phones of U alone.
    const ReadWord word = reader().read(c.written).at(0).words.at(0);
    EXPECT_EQ(word.origin, c.origin);
    EXPECT_EQ(phones_of(word), c.phones);
  }
}

TEST(TextReader, EveryWordOfLettersGetsPhonesWithAVowel) {
  const std::vector<ReadPhrase> phrases = reader().read(
      "Zwendle blorft the quaxxor; XKCD, hmm, pfft, tsk! Plimbrosity's snerkleton (ooglimax) "
      "of Grommetize, Nth and MMXXIV.");
  std::size_t words = 0;
  for (const ReadPhrase& phrase : phrases) {
    for (const ReadWord& word : phrase.words) {
      SCOPED_TRACE(word.spelling);
      ++words;
      ASSERT_FALSE(word.phones.empty());
      // A stress of 0 or more marks a vowel, so this asks for at least one vowel in the word, even
      // in "pfft" or "tsk".
      EXPECT_TRUE(std::any_of(word.phones.begin(), word.phones.end(),
                              [](const LexicalPhone& phone) { return phone.stress >= 0; }));
    }
  }
  // Without the count, a word dropped by the reader would go unnoticed, as the loop checks only
  // what came back. "MMXXIV" and "Plimbrosity's" count as one word each.
  EXPECT_EQ(words, 16u);
}

TEST(TextReader, ARefusedTextChangesNothingForTheNext) {
  const std::string before = phoneme_string(reader().read("It is here."));
  // The five texts fail for different reasons: a control character, a word over the letter limit,
  // a byte that UTF-8 never uses, no word at all, and a character that is not read.
  for (const std::string& bad : {std::string("a\x07"), std::string(600, 'a'), std::string("\xff"),
                                 std::string(), std::string("#")}) {
    EXPECT_THROW((void)reader().read(bad), TextError);
  }
  EXPECT_EQ(phoneme_string(reader().read("It is here.")), before);
}

// One reader, four threads: each reads as the reader alone does.
TEST(TextReader, ThreadsShareOneReader) {
  const std::string text =
      "On the 3rd of May 1999, Dr. Smith paid $4.50 for 12 blorfts at 50% off; was it worth it?";
  // Reading here first also builds the shared reader before a thread starts, so the threads
  // overlap in read() and not in loading.
  const std::string alone = phoneme_string(reader().read(text));
  // Sized before the threads start and not resized afterwards: each thread holds a reference to
  // its own element, which a reallocation would leave dangling.
  std::vector<std::string> results(4);
  std::vector<std::thread> threads;
  for (std::string& result : results) {
    threads.emplace_back([&] {
      for (int i = 0; i < 20; ++i) result = phoneme_string(reader().read(text));
    });
  }
  // Joining comes before the comparison so that the writes to results are finished and visible. A
  // std::thread destroyed while still joinable would end the program.
  for (std::thread& thread : threads) thread.join();
  for (const std::string& result : results) EXPECT_EQ(result, alone);
}

TEST(TextReader, LoadsFromTheFirstFolderThatHasTheFiles) {
  // A folder that does not exist is passed over without an error as long as a later one has the
  // files.
  const TextReader from_second({fs::path("/nonexistent/tractus"), fs::path(TRACTUS_SOURCE_DIR)});
  EXPECT_EQ(phoneme_string(from_second.read("world")), "W ER1 L D");
}

}  // namespace
}  // namespace tractus::utterance
