/*
 * Reads a talker's vowels from JSON or CSV text into a list of names with their target
 * frequencies. The first character after blanks chooses the reader, and both readers accept a
 * frequency only when it is finite and above 0. The first bad entry ends the parse with a
 * FileFormatError, so a caller gets the full list or none of it. The CSV reader works on views
 * into the text and copies just the names.
 */
#include "vowel_file.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>
#include <sstream>
#include <string>

#include "command_error.hpp"
#include "json_text.hpp"
#include "messages.hpp"
#include "number_options.hpp"

namespace tractus::cli {

namespace {

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// A decimal number (as on the command line) that is finite and above 0.
bool read_frequency(std::string_view field, double& value) {
  field = trimmed(field);
  if (!is_decimal_number(field)) return false;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  // The end must be that of the field, so a number followed by other characters fails; one too
  // large for a double fails by the error code.
  return error == std::errc{} && end == field.data() + field.size() && std::isfinite(value) &&
         value > 0.0;
}

// Gives at least one field, even for an empty line, so fields[0] exists for the caller. Empty
// fields are kept: "a,,700" gives three, which lets the count of four expose a missing value.
std::vector<std::string_view> fields_of(std::string_view line) {
  std::vector<std::string_view> fields;
  for (std::size_t start = 0;;) {
    const std::size_t comma = line.find(',', start);
    fields.push_back(line.substr(start, comma - start));
    if (comma == std::string_view::npos) return fields;
    start = comma + 1;
  }
}

std::vector<inversion::VowelFormants> parse_json_vowels(std::string_view text) {
  const nlohmann::json document = parse_json(text);
  if (!document.is_object()) throw FileFormatError(std::string(messages::vowels_not_object));
  std::vector<inversion::VowelFormants> vowels;
  for (const auto& [name, values] : document.items()) {
    inversion::VowelFormants vowel{name, {}};
    bool good = values.is_array() && values.size() == vowel.targets_hz.size();
    // `good` in the condition stops at the first bad value and keeps values[k] from being reached
    // when the array has another length.
    for (std::size_t k = 0; good && k < vowel.targets_hz.size(); ++k) {
      good = values[k].is_number() && std::isfinite(values[k].get<double>()) &&
             values[k].get<double>() > 0.0;
      if (good) vowel.targets_hz[k] = values[k].get<double>();
    }
    if (!good) throw FileFormatError(messages::vowel_not_three(name));
    vowels.push_back(vowel);
  }
  return vowels;
}

std::vector<inversion::VowelFormants> parse_csv_vowels(std::string_view text) {
  std::vector<inversion::VowelFormants> vowels;
  std::set<std::string> names;
  bool first_line = true;
  std::size_t line_number = 0;
  // The bound is <= and end is at most the size, so a last line without '\n' is read too; start
  // then becomes size + 1 and the loop ends. The count rises in the loop header, so skipped lines
  // count as well.
  for (std::size_t start = 0; start <= text.size(); ++line_number) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = trimmed(text.substr(start, end - start));
    start = end + 1;
    if (line.empty() || line.front() == '#') continue;
    const std::vector<std::string_view> fields = fields_of(line);
    inversion::VowelFormants vowel{std::string(trimmed(fields[0])), {}};
    bool good = fields.size() == 4 && !vowel.name.empty();
    for (std::size_t k = 0; good && k < vowel.targets_hz.size(); ++k) {
      good = read_frequency(fields[k + 1], vowel.targets_hz[k]);
    }
    double unused = 0.0;
    // Only the first line that is neither blank nor a comment can be a header. "vowel,F1,F2,F3" is
    // skipped there, but further down it is malformed.
    const bool header = first_line && fields.size() == 4 && !read_frequency(fields[1], unused);
    first_line = false;
    // This comes before the test of `good`, because a header also fails as a vowel.
    if (header) continue;
    if (!good) throw FileFormatError(messages::vowel_line_malformed(line_number + 1));
    if (!names.insert(vowel.name).second) {
      throw FileFormatError(messages::vowel_twice(vowel.name));
    }
    vowels.push_back(vowel);
  }
  return vowels;
}

}  // namespace

std::vector<inversion::VowelFormants> parse_vowel_file(std::string_view text) {
  const std::string_view content = trimmed(text);
  std::vector<inversion::VowelFormants> vowels =
      !content.empty() && content.front() == '{' ? parse_json_vowels(text) : parse_csv_vowels(text);
  // Reached by a file of comments alone, by a header without vowels and by the JSON object {}.
  if (vowels.empty()) throw FileFormatError(std::string(messages::no_vowels_in_file));
  return vowels;
}

}  // namespace tractus::cli
