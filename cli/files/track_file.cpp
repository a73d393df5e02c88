/*
 * Reads a text table line by line into formant frames with times in seconds. The first line with
 * any content is the header: columns_of finds in it the positions of the time, F1, F2 and F3 and
 * the unit of the time, and later rows are read through those positions. A row with an undefined
 * value among these four goes to undefined_lines by its number, while a short row or a malformed
 * number ends the parse with a FileFormatError. Blank lines are skipped but counted, so the
 * reported numbers match the text.
 */
#include "track_file.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <string>

#include "command_error.hpp"
#include "number_options.hpp"

namespace tractus::cli {

namespace {

// The fields of a line: split at tabs when it has any, else at commas,
// else at runs of spaces.
std::vector<std::string> fields_of(std::string_view line) {
  // The caller cuts lines at the line feed, so text with CR LF endings leaves a carriage return
  // that would otherwise stick to the last field and spoil a header such as "F3".
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  char separator = ' ';
  if (line.find('\t') != std::string_view::npos) {
    separator = '\t';
  } else if (line.find(',') != std::string_view::npos) {
    separator = ',';
  }
  std::vector<std::string> fields;
  std::string field;
  const auto finish = [&] {
    const auto first = field.find_first_not_of(' ');
    const auto last = field.find_last_not_of(' ');
    fields.push_back(first == std::string::npos ? "" : field.substr(first, last - first + 1));
    field.clear();
  };
  for (const char c : line) {
    if (c == separator) {
      // With tabs or commas an empty field keeps its place: "0.1,,500" gives three fields, the
      // second empty. With spaces a run counts as one separator, so "0.1   500" gives two.
      if (separator != ' ' || !field.empty()) finish();
    } else {
      field.push_back(c);
    }
  }
  if (separator != ' ' || !field.empty()) finish();
  return fields;
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool is_undefined(const std::string& field) {
  const std::string word = lower(field);
  return word.empty() || word == "--undefined--" || word == "nan" || word == "undefined";
}

// 1, 2 or 3 for a header "f1", "f1(hz)", "f1 (hz)" or "f1_hz" (lower
// case), else 0.
int formant_number(std::string_view name) {
  // The length test comes first because name[1] is read after it. "f12" passes the digit test but
  // leaves "2" as its unit, and so gives 0.
  if (name.size() < 2 || name[0] != 'f' || name[1] < '1' || name[1] > '3') return 0;
  const std::string_view unit = name.substr(2);
  const bool plain = unit.empty() || unit == "(hz)" || unit == " (hz)" || unit == "_hz";
  return plain ? name[1] - '0' : 0;
}

// The units in one second of a time column whose header (lower case) is
// `name`: "time", "time_s" and Praat's "time(s)" hold seconds, "time_ms"
// milliseconds. Nothing for a column that is no time column ("timestamp").
// A header that names a time in another unit ("time_us", "time(min)") is
// refused rather than read in a unit it does not have.
std::optional<double> units_per_second(const std::string& name, const std::string& where,
                                       const std::string& header) {
  if (name == "time" || name == "time_s" || name == "time(s)") return 1.0;
  if (name == "time_ms") return 1000.0;
  if (name.starts_with("time_") || name.starts_with("time(") || name.starts_with("time ")) {
    throw FileFormatError(where + "the time column '" + header +
                          "' has a unit tractus does not read; name it time, time_s or "
                          "time(s) for seconds, or time_ms for milliseconds");
  }
  return std::nullopt;
}

// Columns: time, F1, F2, F3; and the time's units in one second.
struct Columns {
  std::array<std::size_t, 4> index{};
  double units_per_second = 1.0;
};

std::optional<Columns> columns_of(const std::vector<std::string>& header,
                                  const std::string& where) {
  std::array<std::optional<std::size_t>, 4> found;
  Columns columns;
  for (std::size_t i = 0; i < header.size(); ++i) {
    const std::string name = lower(header[i]);
    if (const auto unit = units_per_second(name, where, header[i])) {
      if (found[0]) {
        throw FileFormatError(where + "two time columns, '" + header[*found[0]] + "' and '" +
                              header[i] + "'; keep one");
      }
      found[0] = i;
      columns.units_per_second = *unit;
    }
    // The first of two columns for the same formant wins, unlike a second time column, which is an
    // error.
    if (const int k = formant_number(name); k > 0 && !found[k]) found[k] = i;
  }
  for (int k = 0; k < 4; ++k) {
    if (!found[k]) return std::nullopt;
    columns.index[k] = *found[k];
  }
  return columns;
}

}  // namespace

FormantTrackFile parse_formant_track(std::string_view text) {
  FormantTrackFile track;
  std::optional<Columns> columns;
  std::size_t line_number = 0;
  while (!text.empty()) {
    ++line_number;
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    const std::vector<std::string> fields = fields_of(line);
    // This holds for a line without fields too, so blank lines and lines of bare separators such
    // as ",,," are passed over and not listed as undefined.
    if (std::all_of(fields.begin(), fields.end(), [](const std::string& f) { return f.empty(); })) {
      continue;
    }
    const std::string where = "line " + std::to_string(line_number) + ": ";
    if (!columns) {
      columns = columns_of(fields, where);
      if (!columns) {
        throw FileFormatError(where +
                              "the header needs a time column (\"time\", \"time_s\" or "
                              "\"time(s)\" in seconds, \"time_ms\" in milliseconds) and "
                              "columns F1, F2 and F3 (or \"F1(Hz)\" ...)");
      }
      continue;
    }
    // The highest position in use plus one: for the header time, F1, B1, F2, B2, F3, B3 the
    // positions are 0, 1, 3 and 5, so a row needs 6 fields and may lack the last one.
    const std::size_t needed = *std::max_element(columns->index.begin(), columns->index.end()) + 1;
    if (fields.size() < needed) {
      throw FileFormatError(where + "the row has " + std::to_string(fields.size()) +
                            " fields; the header asks for at least " + std::to_string(needed));
    }
    std::array<double, 4> values{};
    bool undefined = false;
    for (int k = 0; k < 4; ++k) {
      const std::string& field = fields[columns->index[k]];
      if (is_undefined(field)) {
        // The loop goes on after an undefined field, so a malformed number later in the same row
        // is still an error.
        undefined = true;
        continue;
      }
      if (!is_decimal_number(field)) {
        std::string problem = where;
        problem.append("'").append(field).append("' is not a decimal number");
        throw FileFormatError(problem);
      }
      values[k] = std::strtod(field.c_str(), nullptr);
    }
    if (undefined) {
      track.undefined_lines.push_back(line_number);
      continue;
    }
    // A time of 250 in a "time_ms" column becomes 250 / 1000 = 0.25 s; the formants are taken as
    // they stand.
    track.frames.push_back(
        {values[0] / columns->units_per_second, {values[1], values[2], values[3]}});
  }
  // Reached without columns only when the text is empty or all its lines were skipped as blank. A
  // header with no rows under it returns a track without frames.
  if (!columns) throw FileFormatError("the track is empty: no header and no frame");
  return track;
}

}  // namespace tractus::cli
