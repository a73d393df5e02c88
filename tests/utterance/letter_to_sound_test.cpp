// Letter-to-sound rules: the walk of the trees on a small file, the file's
// refusals, and the committed rules on words they were not made from.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tractus/text.hpp"

namespace tractus::utterance {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// One tree, for 'a': nothing before a 'b', AH0 elsewhere. Nodes 2 and 3
// ask about the output before (question 2); no branch of the root leads
// there, and a node only needs its children after it. A 'b' has no tree
// and says nothing.
constexpr std::string_view small_rules =
    "# rules\n"
    "context 1\n"
    "outputs 4\n"
    "#\n"
    "_\n"
    "AH0\n"
    "EY0\n"
    "tree a 4\n"
    "1 2 b:1\n"
    "-1 1\n"
    "2 2 2:3\n"
    "-1 3\n";

// Writes phones as one line of text, such as "B L IH1 K": a stress below 0 marks a phone that
// carries none and adds no digit. An empty pronunciation gives an empty string, which is how a
// silent word shows in the checks.
std::string joined(const Pronunciation& phones) {
  std::string text;
  for (const LexicalPhone& phone : phones) {
    if (!text.empty()) text += ' ';
    text += phone.symbol + (phone.stress >= 0 ? std::to_string(phone.stress) : "");
  }
  return text;
}

TEST(LetterToSound, TheTreesAskAboutTheLettersAroundAndKeepOnePrimaryStress) {
  const LetterToSound rules = LetterToSound::parse(small_rules);
  // The only vowel takes the primary stress.
  EXPECT_EQ(joined(rules.pronounce("a")), "AH1");
  // The 'a' sees the 'b' after it and takes the root's branch to node 1, a leaf with output 1, the
  // silent '_'. The 'b' adds nothing either, so no phone is left to carry a stress.
  EXPECT_EQ(joined(rules.pronounce("ab")), "");
  // Neither 'a' stands before a 'b', so both take the root's own output 2, AH0. The first is then
  // raised to primary stress and the second keeps its 0.
  EXPECT_EQ(joined(rules.pronounce("aa")), "AH1 AH0");
  // Only the second 'a' stands before the 'b' and falls silent; the first has an 'a' after it and
  // still speaks.
  EXPECT_EQ(joined(rules.pronounce("aab")), "AH1");
  // Letters outside a-z are passed over.
  EXPECT_EQ(joined(rules.pronounce("a'a")), "AH1 AH0");
}

TEST(LetterToSound, TheQuestionOfThePreviousOutputIsAsked) {
  std::string text(small_rules);
  // The root asks about the output before (question 2) instead: after an
  // AH0 an 'a' says nothing.
  text.replace(text.find("1 2 b:1"), 7, "2 2 2:1");
  const LetterToSound rules = LetterToSound::parse(text);
  EXPECT_EQ(joined(rules.pronounce("aa")), "AH1");
  // The output before is that of the previous letter, even a silent one. The second 'a' follows
  // AH0 and gives '_'; the third follows that '_', not the AH0 further back, so it takes the
  // root's own output and speaks again.
  EXPECT_EQ(joined(rules.pronounce("aaa")), "AH1 AH0");
}

TEST(LetterToSound, RefusesAMalformedFileNamingTheLine) {
  struct Fault {
    std::string name;
    std::string replaced;
    std::string by;
    std::string said;
  };
  // `replaced` is matched at its first occurrence, so it must be long enough to hit the intended
  // line: "-1 1\n" finds node 1 and "-1 3\n" finds node 3.
  const std::vector<Fault> faults = {
      {"no context", "context 1", "contexts 1", "line 2: expected 'context N'"},
      {"context 0", "context 1", "context 0", "line 2"},
      {"context 9", "context 1", "context 9", "line 2"},
      {"too few outputs", "outputs 4", "outputs 0", "line 3"},
      {"output 0 not '#'", "#\n_", "_\n_", "line 4"},
      {"an unknown phone", "EY0", "QQ0", "line 7"},
      {"a vowel without stress", "EY0", "EY", "line 7"},
      {"a consonant with stress", "EY0", "K0", "line 7"},
      {"an empty phone", "EY0", "EY0+", "line 7"},
      {"a capital tree letter", "tree a 4", "tree A 4", "line 8: expected 'tree LETTER NODES'"},
      {"a child before its node", "1 2 b:1", "1 2 b:0", "line 9: expected a node"},
      {"a child past the tree", "1 2 b:1", "1 2 b:4", "line 9"},
      {"a question past the context", "1 2 b:1", "3 2 b:1", "line 9"},
      {"a question below -1", "1 2 b:1", "-2 2 b:1", "line 9"},
      {"an unknown output", "1 2 b:1", "1 4 b:1", "line 9"},
      {"output 0 in a node", "1 2 b:1", "1 0 b:1", "line 9"},
      {"a branch without child", "1 2 b:1", "1 2 b", "line 9"},
      {"a value not a letter", "1 2 b:1", "1 2 B:1", "line 9"},
      {"values out of order", "1 2 b:1", "1 2 c:1 b:2", "line 9"},
      {"a leaf with branches", "-1 1\n", "-1 1 b:2\n", "line 10"},
      {"a previous output past the outputs", "2 2 2:3", "2 2 4:3", "line 11"},
      {"too few nodes", "tree a 4", "tree a 5", "ends inside its outputs or a tree"},
      {"a second tree", "-1 3\n", "-1 3\ntree a 1\n-1 1\n", "line 13: a second tree"},
  };
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.name);
    std::string text(small_rules);
    // A change to the small rules that drops a searched text stops the test here, before the
    // replacement is tried at a position that does not exist.
    ASSERT_NE(text.find(fault.replaced), std::string::npos);
    text.replace(text.find(fault.replaced), fault.replaced.size(), fault.by);
    // Only EnglishDataError counts as a refusal. A file that parses reaches the failure below, and
    // an exception of another type leaves the test and fails it.
    try {
      (void)LetterToSound::parse(text);
      ADD_FAILURE() << "not refused";
    } catch (const EnglishDataError& error) {
      EXPECT_THAT(error.what(), HasSubstr(fault.said));
    }
  }
}

TEST(LetterToSound, HeldOutWordsAreThoseTheToolHeldOut) {
  // The FNV-1a hashes, as the tool computes them: "the" 3020861980, "hello"
  // 1335831723.
  EXPECT_TRUE(is_held_out_word("the"));
  EXPECT_FALSE(is_held_out_word("hello"));
  EXPECT_FALSE(is_held_out_word("world"));
}

// Fewest insertions, deletions and substitutions that turn `a` into `b`, built row by row with
// only the last row kept. previous[j] is the distance from the phones of `a` handled so far to the
// first j of `b`. From K AE T to K AH T S it is 2: one substitution and one insertion. If either
// list is empty, the result is the length of the other.
std::size_t edit_distance(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  std::vector<std::size_t> previous(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) previous[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::vector<std::size_t> current(b.size() + 1);
    current[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      // In order: drop a phone of `a`, add a phone of `b`, or pair the two, which costs nothing
      // when they are equal.
      current[j] = std::min(
          {previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
    }
    previous = current;
  }
  return previous[b.size()];
}

// With stress, AH0 and AH1 are different symbols and cost an edit; without it both are AH.
// Consonants read the same either way.
std::vector<std::string> symbols(const Pronunciation& phones, bool with_stress) {
  std::vector<std::string> result;
  for (const LexicalPhone& phone : phones) {
    result.push_back(phone.symbol +
                     (with_stress && phone.stress >= 0 ? std::to_string(phone.stress) : ""));
  }
  return result;
}

// The figure a line of the rules file's header states after `label`.
double stated(const std::string& header, const std::string& label) {
  // The label must run right up to its figure. The conversion stops at the first character that
  // cannot belong to a number, so the rest of the header may follow.
  const std::size_t at = header.find(label);
  EXPECT_NE(at, std::string::npos) << label;
  return std::stod(header.substr(at + label.size()));
}

// The reader walks the trees as the tool that made them did: on the words
// the tool held out, its accuracy is the one the file states.
TEST(LetterToSound, OnTheHeldOutWordsTheReaderMatchesTheStatedAccuracy) {
  const std::vector<fs::path> folders = {fs::path(TRACTUS_SOURCE_DIR)};
  const PronouncingDictionary dictionary = PronouncingDictionary::load(folders);
  const LetterToSound rules = LetterToSound::load(folders);
  // Edits and phones are summed over the whole set before dividing, so a long word weighs more
  // than a short one; `right` counts whole words.
  std::size_t phones = 0, edits = 0, edits_with_stress = 0, words = 0, right = 0;
  for (std::size_t i = 0; i < dictionary.size(); ++i) {
    const std::string_view word = dictionary.word(i);
    if (word.find('\'') != std::string_view::npos || !is_held_out_word(word)) continue;
    const Pronunciation truth = dictionary.pronunciation(i);
    const Pronunciation guess = rules.pronounce(word);
    // The dictionary's phones are the base of the rate. A superfluous guessed phone therefore adds
    // an edit but nothing to the divisor.
    phones += truth.size();
    edits += edit_distance(symbols(guess, false), symbols(truth, false));
    edits_with_stress += edit_distance(symbols(guess, true), symbols(truth, true));
    ++words;
    // A word counts as right even if its stress is misplaced.
    right += symbols(guess, false) == symbols(truth, false) ? 1 : 0;
  }
  std::ifstream file(fs::path(TRACTUS_SOURCE_DIR) / letter_to_sound_file);
  std::string header;
  std::getline(file, header);
  // The header ends at the first line without a '#'. The '#' that stands for output 0 comes after
  // the context line, so it is not taken in.
  for (std::string line; std::getline(file, line) && line.starts_with('#');) header += line;
  // Keeps the comparison from resting on a handful of words, or on none, should the selection
  // change.
  EXPECT_GT(words, 10000u);
  const double tolerance = 0.00005;  // the header's four decimals
  EXPECT_NEAR(1.0 - static_cast<double>(edits) / static_cast<double>(phones),
              stated(header, "phoneme accuracy "), tolerance);
  EXPECT_NEAR(1.0 - static_cast<double>(edits_with_stress) / static_cast<double>(phones),
              stated(header, "(with stress "), tolerance);
  EXPECT_NEAR(static_cast<double>(right) / static_cast<double>(words),
              stated(header, "word accuracy "), tolerance);
}

// Made-up words, none in the dictionary: each gets phones, a vowel among
// them, and one primary stress.
TEST(LetterToSound, EveryMadeUpWordIsPronounced) {
  const std::vector<fs::path> folders = {fs::path(TRACTUS_SOURCE_DIR)};
  const PronouncingDictionary dictionary = PronouncingDictionary::load(folders);
  const LetterToSound rules = LetterToSound::load(folders);
  // The list includes awkward spellings on purpose: vowels alone, a single vowel among repeated
  // consonants, a word whose only vowel letter is 'y', and one letter repeated many times.
  const std::vector<std::string> made_up = {"blorft",
                                            "zwendle",
                                            "plimbrosity",
                                            "quaxxor",
                                            "snerkleton",
                                            "fribbledygook",
                                            "vreeble",
                                            "grommetize",
                                            "ooglimax",
                                            "thrumple",
                                            "skrinkle",
                                            "brontastic",
                                            "wuggle",
                                            "flazzle",
                                            "morgulate",
                                            "tepperine",
                                            "kindlewort",
                                            "glimmeration",
                                            "xyloquent",
                                            "aeiou",
                                            "eeeeee",
                                            "jjjaj",
                                            "ptarmigonical",
                                            "zzyzxq",
                                            "iiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiii"};
  for (const std::string& word : made_up) {
    SCOPED_TRACE(word);
    // A word that enters the dictionary later no longer shows what the rules do with an unknown
    // one, and has to be replaced here.
    EXPECT_FALSE(dictionary.contains(word));
    const Pronunciation phones = rules.pronounce(word);
    ASSERT_FALSE(phones.empty());
    int primary = 0;
    int vowels = 0;
    for (const LexicalPhone& phone : phones) {
      EXPECT_TRUE(is_arpabet_phone(phone.symbol)) << phone.symbol;
      // A stress of 0 or more marks a vowel, since the rules file may give a stress to vowels only
      // and must give one to each.
      vowels += phone.stress >= 0 ? 1 : 0;
      primary += phone.stress == 1 ? 1 : 0;
    }
    EXPECT_GE(vowels, 1);
    // Exactly one, however many vowels the word has.
    EXPECT_EQ(primary, 1);
  }
}

// The dictionary is not consulted here. "blick" has five letters and four phones, so at least one
// letter must come out silent; the same holds for "shen", with four letters and three phones.
TEST(LetterToSound, RegularSpellingsReadAsExpected) {
  const LetterToSound rules = LetterToSound::load({fs::path(TRACTUS_SOURCE_DIR)});
  EXPECT_EQ(joined(rules.pronounce("blick")), "B L IH1 K");
  EXPECT_EQ(joined(rules.pronounce("zat")), "Z AE1 T");
  EXPECT_EQ(joined(rules.pronounce("shen")), "SH EH1 N");
}

}  // namespace
}  // namespace tractus::utterance
