/*
 * Turns the text of a tube file into parallel lists of lengths and areas. The first character that
 * is not blank picks the reader: '{' leads to the JSON reader, anything else to the line reader.
 * The line reader cuts off comments, splits each line into words and converts them; the JSON
 * reader looks up two lists and copies their numbers. Both report bad content as a
 * FileFormatError, and no state is kept between calls.
 */
#include "tube_file.hpp"

#include <cstdlib>
#include <string>

#include "command_error.hpp"
#include "json_text.hpp"
#include "number_options.hpp"

namespace tractus::cli {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The words are views into `line`, so they hold only as long as the text behind it. Runs of blanks
// count as one separator: " 0.5  3.2" gives "0.5" and "3.2".
std::vector<std::string_view> words_of(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && is_space(line[i])) ++i;
    const std::size_t start = i;
    while (i < line.size() && !is_space(line[i])) ++i;
    // With trailing blanks the last pass finds no word and start equals i; without this test an
    // empty word would be counted.
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

double number_of(std::string_view word, std::size_t line_number, const char* what) {
  if (!is_decimal_number(word)) {
    throw FileFormatError("line " + std::to_string(line_number) + ": the " + what + " '" +
                          std::string(word) + "' is not a decimal number");
  }
  // strtod needs a terminated string, which a view into the file does not give, hence the copy.
  return std::strtod(std::string(word).c_str(), nullptr);
}

TubeSections tube_of_text(std::string_view text) {
  TubeSections tube;
  std::size_t line_number = 0;
  while (!text.empty()) {
    ++line_number;
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without '\n' empties the text and so ends the loop after it has been parsed.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    line = line.substr(0, line.find('#'));
    const std::vector<std::string_view> words = words_of(line);
    // The line was counted before this skip, so the numbers in messages match those an editor
    // shows.
    if (words.empty()) continue;
    if (words.size() != 2) {
      throw FileFormatError("line " + std::to_string(line_number) +
                            ": a section is two numbers, \"length_cm area_cm2\"; this line has " +
                            std::to_string(words.size()));
    }
    tube.lengths.push_back(number_of(words[0], line_number, "length"));
    tube.areas.push_back(number_of(words[1], line_number, "area"));
  }
  return tube;
}

std::vector<double> numbers_at(const nlohmann::json& area_function, const char* key) {
  const auto found = area_function.find(key);
  if (found == area_function.end() || !found->is_array()) {
    throw FileFormatError(std::string("area_function.") + key + " is missing or not a list");
  }
  std::vector<double> values;
  for (std::size_t i = 0; i < found->size(); ++i) {
    const nlohmann::json& value = (*found)[i];
    if (!value.is_number()) {
      throw FileFormatError(std::string("area_function.") + key + "[" + std::to_string(i) +
                            "] is not a number");
    }
    values.push_back(value.get<double>());
  }
  return values;
}

TubeSections tube_of_json(std::string_view text) {
  const nlohmann::json document = parse_json(text);
  // For a document that is no object, end() only fills the variable; the test below checks
  // is_object() first and never dereferences it.
  const auto area_function = document.is_object() ? document.find("area_function") : document.end();
  if (!document.is_object() || area_function == document.end() || !area_function->is_object()) {
    throw FileFormatError("the JSON holds no \"area_function\" with lengths_cm and areas_cm2");
  }
  return {numbers_at(*area_function, "lengths_cm"), numbers_at(*area_function, "areas_cm2")};
}

}  // namespace

TubeSections parse_tube_file(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first != std::string_view::npos && text[first] == '{') return tube_of_json(text);
  return tube_of_text(text);
}

}  // namespace tractus::cli
