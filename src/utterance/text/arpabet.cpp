// The phones of American English in ARPAbet, and the letter names of
// spelling.
#include <algorithm>
#include <array>

#include "tractus/text.hpp"

namespace tractus::utterance {

namespace {

// Written without stress digits, which is the form kind_of looks up.
constexpr std::array<std::string_view, 15> vowels = {"AA", "AE", "AH", "AO", "AW", "AY", "EH", "ER",
                                                     "EY", "IH", "IY", "OW", "OY", "UH", "UW"};
constexpr std::array<std::string_view, 24> consonants = {
    "B",  "CH", "D", "DH", "F",  "G", "HH", "JH", "K", "L", "M", "N",
    "NG", "P",  "R", "S",  "SH", "T", "TH", "V",  "W", "Y", "Z", "ZH"};

// Zero must mean "not a phone", because the table below starts zero-filled and only the listed
// symbols are written into it.
enum : unsigned char { not_a_phone = 0, consonant = 1, vowel = 2 };

// A symbol of one or two capitals as an index: 27 places per first letter,
// the first for a symbol of one letter.
constexpr std::size_t index_of(std::string_view symbol) {
  // "B" gives 1 * 27 + 0 = 27 and "CH" gives 2 * 27 + 8 = 62. The symbol must hold one or two
  // capitals; kind_of checks this before calling.
  const auto first = static_cast<std::size_t>(symbol[0] - 'A');
  const std::size_t second = symbol.size() == 2 ? static_cast<std::size_t>(symbol[1] - 'A') + 1 : 0;
  return first * 27 + second;
}

// 702 places; the last, for "ZZ", is 25 * 27 + 26 = 701.
constexpr std::size_t symbol_indices = std::size_t{26} * 27;

// Built at compile time from the two lists, so a new phone needs only its list entry and that
// array's size.
constexpr std::array<unsigned char, symbol_indices> phone_table = [] {
  std::array<unsigned char, symbol_indices> table{};
  for (std::string_view v : vowels) table[index_of(v)] = vowel;
  for (std::string_view c : consonants) table[index_of(c)] = consonant;
  return table;
}();

// Refuses whatever index_of cannot take before the table is read. A vowel with its stress digit,
// such as "AH0", has three characters and is no phone here, so the digit must be taken off first.
unsigned char kind_of(std::string_view symbol) {
  if (symbol.empty() || symbol.size() > 2) return not_a_phone;
  for (const char c : symbol) {
    if (c < 'A' || c > 'Z') return not_a_phone;
  }
  return phone_table[index_of(symbol)];
}

// The letter names a-z, each a stressed syllable (w: two and a half).
constexpr std::array<std::string_view, 26> letter_names = {"EY1",
                                                           "B IY1",
                                                           "S IY1",
                                                           "D IY1",
                                                           "IY1",
                                                           "EH1 F",
                                                           "JH IY1",
                                                           "EY1 CH",
                                                           "AY1",
                                                           "JH EY1",
                                                           "K EY1",
                                                           "EH1 L",
                                                           "EH1 M",
                                                           "EH1 N",
                                                           "OW1",
                                                           "P IY1",
                                                           "K Y UW1",
                                                           "AA1 R",
                                                           "EH1 S",
                                                           "T IY1",
                                                           "Y UW1",
                                                           "V IY1",
                                                           "D AH1 B AH0 L Y UW0",
                                                           "EH1 K S",
                                                           "W AY1",
                                                           "Z IY1"};

}  // namespace

bool is_arpabet_phone(std::string_view symbol) { return kind_of(symbol) != not_a_phone; }

bool is_arpabet_vowel(std::string_view symbol) { return kind_of(symbol) == vowel; }

// Splits the letter's name at its spaces and takes the stress digit off each phone. "EY1 CH" for h
// gives EY with stress 1, then CH with stress -1.
Pronunciation letter_name(char letter) {
  Pronunciation phones;
  // Capitals and other characters give an empty pronunciation, so the caller lowers the case
  // first.
  if (letter < 'a' || letter > 'z') return phones;
  const std::string_view name = letter_names[static_cast<std::size_t>(letter - 'a')];
  std::size_t start = 0;
  while (start < name.size()) {
    // After the last space find returns npos, which min turns into the name's length; `start` then
    // becomes one more than that and the loop ends.
    const std::size_t end = std::min(name.find(' ', start), name.size());
    std::string_view phone = name.substr(start, end - start);
    // Stays -1 for a phone without a digit, which in these names is a consonant, and so differs
    // from an unstressed vowel's 0.
    int stress = -1;
    // back() needs a phone that is not empty, so the names must keep single spaces between phones
    // and none at either end.
    if (phone.back() >= '0' && phone.back() <= '2') {
      stress = phone.back() - '0';
      phone.remove_suffix(1);
    }
    phones.push_back({std::string(phone), stress});
    start = end + 1;
  }
  return phones;
}

}  // namespace tractus::utterance
