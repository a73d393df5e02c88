// Words to phones: the dictionary first, then the spelling rules, then the
// letter-to-sound rules.
#include <algorithm>

#include "tractus/text.hpp"

namespace tractus::utterance {

// The last enumerator leaves the switch by break, so the function returns on every path, and a
// value outside the enumeration also gives "number_too_long". With no default case, a compiler can
// warn when a new problem is added without a name here.
std::string_view text_problem_name(TextProblem problem) {
  switch (problem) {
    case TextProblem::empty:
      return "empty";
    case TextProblem::too_long:
      return "too_long";
    case TextProblem::invalid_utf8:
      return "invalid_utf8";
    case TextProblem::control_character:
      return "control_character";
    case TextProblem::unknown_character:
      return "unknown_character";
    case TextProblem::word_too_long:
      return "word_too_long";
    case TextProblem::number_too_long:
      break;
  }
  return "number_too_long";
}

namespace {

// A word said letter by letter when the dictionary lacks it: in capitals
// up to this many letters (NATO, FBI).
constexpr std::size_t longest_spelled_capitals = 5;

// Looks for lower-case letters only, so the spelling must already be in lower case. Since y counts
// as a vowel, "rhythm" has one and "hmm" has none.
bool has_vowel_letter(std::string_view spelling) {
  return spelling.find_first_of("aeiouy") != std::string_view::npos;
}

Pronunciation spelled(std::string_view spelling) {
  Pronunciation phones;
  for (const char c : spelling) {
    const Pronunciation name = letter_name(c);
    phones.insert(phones.end(), name.begin(), name.end());
  }
  return phones;
}

// The ending of a possessive or of "'s": IH0 Z after a sibilant, S after
// another voiceless sound, Z after a voiced one.
void add_s_ending(Pronunciation& phones) {
  // There must be at least one phone; pronounce() checks this before the call. The reference may
  // dangle as soon as push_back reallocates, so every comparison is made before the first phone is
  // added.
  const std::string& last = phones.back().symbol;
  if (last == "S" || last == "Z" || last == "SH" || last == "ZH" || last == "CH" || last == "JH") {
    // Stress 0 marks an unstressed vowel and -1 a phone without stress, which phoneme_string()
    // writes without a digit. So a word ending in S gains "IH0 Z", one ending in T gains "S" and
    // one ending in G gains "Z".
    phones.push_back({"IH", 0});
    phones.push_back({"Z", -1});
  } else if (last == "P" || last == "T" || last == "K" || last == "F" || last == "TH") {
    phones.push_back({"S", -1});
  } else {
    phones.push_back({"Z", -1});
  }
}

}  // namespace

TextReader::TextReader(const std::vector<std::filesystem::path>& data_folders)
    : dictionary_(PronouncingDictionary::load(data_folders)),
      rules_(LetterToSound::load(data_folders)) {}

TextReader::TextReader(PronouncingDictionary dictionary, LetterToSound rules)
    : dictionary_(std::move(dictionary)), rules_(std::move(rules)) {}

// Tries each source in turn and returns at the first that yields phones. The origin starts as
// dictionary, and each later branch must replace it before it returns.
ReadWord TextReader::pronounce(const WrittenWord& word) const {
  ReadWord read{word.spelling, word.span, WordOrigin::dictionary, {}};
  const std::string_view spelling = word.spelling;
  // Letters already marked by write_out_text() skip the dictionary, so the A of "U.S.A." is said
  // by its letter name and not as the article.
  if (word.spelled) {
    read.origin = WordOrigin::spelled;
    read.phones = spelled(spelling);
    return read;
  }
  read.phones = dictionary_.find(spelling);
  if (!read.phones.empty()) return read;
  // The dictionary's word with a possessive ending.
  if (spelling.size() > 2 && spelling.ends_with("'s")) {
    // The size test above keeps the looked-up stem from being empty. The origin stays dictionary,
    // though the ending is added here.
    read.phones = dictionary_.find(spelling.substr(0, spelling.size() - 2));
    if (!read.phones.empty()) {
      add_s_ending(read.phones);
      return read;
    }
  }
  // This comes after the dictionary, so a listed word in capitals is still said as a word. The
  // length limit applies to capitals only: a word without a vowel letter is spelled at any length.
  if ((word.capitals && spelling.size() <= longest_spelled_capitals) ||
      !has_vowel_letter(spelling)) {
    std::string letters;
    std::copy_if(spelling.begin(), spelling.end(), std::back_inserter(letters),
                 [](char c) { return c != '\''; });
    read.origin = WordOrigin::spelled;
    read.phones = spelled(letters);
    return read;
  }
  read.origin = WordOrigin::letter_to_sound;
  read.phones = rules_.pronounce(spelling);
  // No phones from the rules means they could not read the word; it then falls back to letter
  // names, and the origin is corrected to match.
  if (read.phones.empty()) {
    read.origin = WordOrigin::spelled;
    read.phones = spelled(spelling);
  }
  return read;
}

// Keeps one ReadPhrase for each written phrase, in the same order and with its boundary. A
// TextError from write_out_text() passes through to the caller.
std::vector<ReadPhrase> TextReader::read(std::string_view text) const {
  std::vector<ReadPhrase> phrases;
  for (const WrittenPhrase& written : write_out_text(text)) {
    ReadPhrase phrase;
    phrase.boundary = written.boundary;
    phrase.words.reserve(written.words.size());
    for (const WrittenWord& word : written.words) phrase.words.push_back(pronounce(word));
    phrases.push_back(std::move(phrase));
  }
  return phrases;
}

std::string phoneme_string(const std::vector<ReadPhrase>& phrases) {
  std::string text;
  for (const ReadPhrase& phrase : phrases) {
    // The separator stands between phrases, never first: "HH AY1 _ DH EH1 R" for two phrases of
    // one word each. Word boundaries leave no trace in the string.
    if (!text.empty()) text += " _";
    for (const ReadWord& word : phrase.words) {
      for (const LexicalPhone& phone : word.phones) {
        if (!text.empty()) text += ' ';
        text += phone.symbol;
        if (phone.stress >= 0) text += static_cast<char>('0' + phone.stress);
      }
    }
  }
  return text;
}

}  // namespace tractus::utterance
