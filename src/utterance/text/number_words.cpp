/*
 * Spells numbers as lists of English words. cardinal splits a number into groups of three digits,
 * which below_thousand spells, and year and ordinal build on its words. The functions share only
 * constant tables.
 */
#include "number_words.hpp"

#include <array>

namespace tractus::utterance::number_words {

namespace {

constexpr std::array<std::string_view, 20> units = {
    "zero",     "one",     "two",     "three",     "four",     "five",    "six",
    "seven",    "eight",   "nine",    "ten",       "eleven",   "twelve",  "thirteen",
    "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
// The first two entries are never read, since below_thousand takes numbers under 20 from units.
constexpr std::array<std::string_view, 10> tens = {"",      "",      "twenty",  "thirty", "forty",
                                                   "fifty", "sixty", "seventy", "eighty", "ninety"};
struct Scale {
  std::uint64_t size;
  std::string_view name;
};
// Largest first: cardinal takes off each scale in turn and leaves the remainder to the smaller
// ones.
constexpr std::array<Scale, 4> scales = {{{1'000'000'000'000, "trillion"},
                                          {1'000'000'000, "billion"},
                                          {1'000'000, "million"},
                                          {1'000, "thousand"}}};

// Appends the words for n, which must be below 1000: 342 gives three, hundred, forty, two. Zero
// appends nothing, so round numbers get no stray "zero".
void below_thousand(std::uint64_t n, std::vector<std::string>& words) {
  if (n >= 100) {
    words.emplace_back(units[n / 100]);
    words.emplace_back("hundred");
    n %= 100;
  }
  if (n >= 20) {
    words.emplace_back(tens[n / 10]);
    n %= 10;
    if (n > 0) words.emplace_back(units[n]);
  } else if (n > 0) {
    words.emplace_back(units[n]);
  }
}

}  // namespace

std::vector<std::string> cardinal(std::uint64_t n) {
  // Needed because below_thousand says nothing for 0.
  if (n == 0) return {"zero"};
  std::vector<std::string> words;
  for (const Scale& scale : scales) {
    // Empty groups are skipped: 1 000 005 gives one million, then five. The top group must stay
    // below 1000, hence the limit of 15 digits.
    if (n >= scale.size) {
      below_thousand(n / scale.size, words);
      words.emplace_back(scale.name);
      n %= scale.size;
    }
  }
  below_thousand(n, words);
  return words;
}

bool reads_as_year(std::uint64_t n) { return (n >= 1100 && n <= 1999) || (n >= 2010 && n <= 2099); }

std::vector<std::string> year(std::uint64_t n) {
  if (n >= 2000 && n <= 2009) return cardinal(n);
  std::vector<std::string> words = cardinal(n / 100);
  const std::uint64_t last_two = n % 100;
  if (last_two == 0) {
    words.emplace_back("hundred");
  } else {
    // below_thousand leaves out a zero tens digit, so "oh" stands in for it: 1905 is nineteen, oh,
    // five.
    if (last_two < 10) words.emplace_back("oh");
    below_thousand(last_two, words);
  }
  return words;
}

std::vector<std::string> ordinal(std::uint64_t n) {
  std::vector<std::string> words = cardinal(n);
  // cardinal returns at least one word, so there is a last one to change.
  std::string& last = words.back();
  if (last == "one") {
    last = "first";
  } else if (last == "two") {
    last = "second";
  } else if (last == "three") {
    last = "third";
  } else if (last == "five") {
    last = "fifth";
  } else if (last == "eight") {
    last = "eighth";
  } else if (last == "nine") {
    last = "ninth";
  } else if (last == "twelve") {
    last = "twelfth";
  } else if (last.ends_with('y')) {
    // Tens trade the y for "ieth": twenty, twentieth.
    last.replace(last.size() - 1, 1, "ieth");
  } else {
    last += "th";
  }
  return words;
}

// Takes only '0'..'9', as other characters would index outside units; an empty text gives no
// words.
std::vector<std::string> digits(std::string_view digit_text) {
  std::vector<std::string> words;
  for (const char digit : digit_text)
    words.emplace_back(units[static_cast<std::size_t>(digit - '0')]);
  return words;
}

std::string plural(std::string_view word) {
  std::string result(word);
  if (result.ends_with('y')) return result.replace(result.size() - 1, 1, "ies");
  if (result.ends_with('x')) return result + "es";
  return result + "s";
}

}  // namespace tractus::utterance::number_words
