// Numbers written out as the words that say them, in American English:
// cardinals without "and", years in pairs of digits, ordinals, and digits
// read one by one. Compounds come apart (twenty-one: twenty, one), so that
// every word is one the dictionary has.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tractus::utterance::number_words {

/// 0 .. 999 999 999 999 999: "1234" gives one thousand two hundred thirty four.
[[nodiscard]] std::vector<std::string> cardinal(std::uint64_t n);

/// As said of a year: 1999 nineteen ninety nine, 1900 nineteen hundred,
/// 1905 nineteen oh five, 2000 to 2009 as cardinals, 2024 twenty twenty four.
[[nodiscard]] std::vector<std::string> year(std::uint64_t n);

/// Whether a number of four digits is read as a year: 1100 to 1999 and
/// 2010 to 2099.
[[nodiscard]] bool reads_as_year(std::uint64_t n);

/// The cardinal with its last word made ordinal: 21 twenty first.
[[nodiscard]] std::vector<std::string> ordinal(std::uint64_t n);

/// Each digit as a word: "007" zero zero seven.
[[nodiscard]] std::vector<std::string> digits(std::string_view digit_text);

/// The plural of a number word: ninety nineties, six sixes.
[[nodiscard]] std::string plural(std::string_view word);

}  // namespace tractus::utterance::number_words
