/*
 * Checks the text of an option before it is used as a number. The two scanners move one index
 * through the text and accept it only if the index reaches the end. The validators wrap them in
 * CLI11's convention, where an empty string means accepted and any other string is the error
 * shown.
 */
#include "number_options.hpp"

#include <cctype>
#include <cstdlib>
#include <string>

#include "messages.hpp"

namespace tractus::cli {

namespace {

// Skips the digits from `at`; returns how many there were.
std::size_t skip_digits(std::string_view text, std::size_t& at) {
  // `at` is left on the first character that is not a digit, where the caller goes on scanning.
  const std::size_t start = at;
  while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) ++at;
  return at - start;
}

bool is_whole_number(std::string_view text) {
  std::size_t at = 0;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  return skip_digits(text, at) > 0 && at == text.size();
}

}  // namespace

bool is_decimal_number(std::string_view text) {
  std::size_t at = 0;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  std::size_t digits = skip_digits(text, at);
  if (at < text.size() && text[at] == '.') {
    ++at;
    digits += skip_digits(text, at);
  }
  // Digits on either side of the point are enough: ".5" and "5." pass, "." and "+" do not.
  if (digits == 0) return false;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    // An exponent mark needs digits after it, so "1e" and "1e+" are refused.
    if (skip_digits(text, at) == 0) return false;
  }
  return at == text.size();
}

CLI::Validator decimal_number() {
  return CLI::Validator(
      [](std::string& text) {
        return is_decimal_number(text) ? std::string() : messages::not_decimal(text);
      },
      "DECIMAL");
}

CLI::Validator whole_number_between(int lowest, int highest, std::string_view what) {
  // The message is built now and captured by value, so the validator does not depend on the
  // lifetime of `what`.
  const std::string range = messages::whole_number_range(what, lowest, highest);
  return CLI::Validator(
      [lowest, highest, range](std::string& text) {
        // Nine characters at most keep stoi within a 32-bit int, as 999999999 fits. Signs and
        // leading zeros count towards the nine.
        if (!is_whole_number(text) || text.size() > 9) return std::string(range);
        const int value = std::stoi(text);
        return value >= lowest && value <= highest ? std::string() : range;
      },
      "INT in [" + std::to_string(lowest) + " - " + std::to_string(highest) + "]");
}

CLI::Validator within_limit(std::optional<std::string> (*problem)(double)) {
  return CLI::Validator(
      [problem](std::string& text) {
        if (!is_decimal_number(text)) return messages::not_decimal(text);
        // A value too large for a double, such as 1e999, reaches `problem` as infinity.
        return problem(std::strtod(text.c_str(), nullptr)).value_or(std::string());
      },
      "DECIMAL");
}

}  // namespace tractus::cli
