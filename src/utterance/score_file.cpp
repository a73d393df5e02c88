/*
 * Reads scores from JSON and writes them back as text laid out for people. Reading goes key by key
 * through small checkers that carry a Where, so a refusal names the matrix, the column and the
 * place at fault. The first problem ends the reading with a ScoreFormatError. The section count is
 * read before the area functions, whose lengths are checked against it. Writing leaves out
 * optional keys at their defaults, which reading fills in again.
 */
#include "tractus/score_file.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "json_document.hpp"
#include "messages.hpp"
#include "tractus/input_file.hpp"

namespace tractus::utterance {

namespace {

using Json = nlohmann::json;

// Where in the score a refusal points.
struct Where {
  // The top-level key at fault, or empty for the score as a whole, a case that member() treats
  // apart.
  std::string matrix;
  std::size_t column = 0;  // from 1; 0 for none
  std::string place;

  // Goes deeper within the same column: area_functions[2] with .areas becomes
  // area_functions[2].areas, while matrix and column stay as they are.
  [[nodiscard]] Where at(std::string_view suffix) const {
    return {matrix, column, place + std::string(suffix)};
  }
};

Where whole(const std::string& matrix) { return {matrix, 0, matrix}; }

// The text counts from 0 as JSON does and the column from 1, so index 2 of TF0 gives column 3 and
// the place TF0[2].
Where column_of(const std::string& matrix, std::size_t index) {
  return {matrix, index + 1, matrix + "[" + std::to_string(index) + "]"};
}

// The place goes into the message for people and again as a field for callers that locate the
// error themselves.
[[noreturn]] void fail(const Where& where, std::string_view problem) {
  throw ScoreFormatError(where.place + ": " + std::string(problem), where.matrix, where.column,
                         where.place);
}

double number_at(const Json& value, const Where& where) {
  if (!value.is_number()) fail(where, messages::expected_number);
  return value.get<double>();
}

// Expects `object` to be a JSON object, which the callers check beforehand. The reference points
// into it and lasts no longer than it does.
const Json& member(const Json& object, const std::string& key, const Where& where) {
  const auto found = object.find(key);
  if (found == object.end()) {
    // The place of a missing key is the object that lacks it; the key is
    // the input at fault.
    throw ScoreFormatError(where.place + ": " + messages::missing_key(key),
                           where.matrix.empty() ? key : where.matrix, where.column,
                           where.matrix.empty() ? key : where.place);
  }
  return *found;
}

// Optional keys are merely looked up, so without this a misspelt one would pass unnoticed and
// leave its default in force.
template <std::size_t N>
void refuse_unknown_keys(const Json& object, const std::array<std::string_view, N>& known,
                         const Where& where) {
  for (const auto& item : object.items()) {
    if (std::find(known.begin(), known.end(), item.key()) == known.end()) {
      fail(where, messages::unknown_key(item.key()));
    }
  }
}

// Turns a list of [time, value, kind] triples into breakpoints. An empty list is a valid track,
// and the order of the times is not checked.
std::vector<Breakpoint> read_track(const Json& track, const std::string& name) {
  if (!track.is_array()) fail(whole(name), messages::expected_breakpoint_list);
  std::vector<Breakpoint> breakpoints;
  for (std::size_t j = 0; j < track.size(); ++j) {
    const Where where = column_of(name, j);
    const Json& column = track[j];
    if (!column.is_array() || column.size() != 3) fail(where, messages::expected_breakpoint);
    breakpoints.push_back(
        {number_at(column[0], where), number_at(column[1], where), number_at(column[2], where)});
  }
  return breakpoints;
}

std::vector<AreaBreakpoint> read_area_functions(const Json& list, double nss) {
  const std::string name = "area_functions";
  if (!list.is_array()) fail(whole(name), messages::expected_area_list);
  // Only a section count the synthesis can hold says how many areas each
  // column must have; any other count is the synthesis' to refuse.
  const bool count_known = nss >= 1.0 && nss < synthesis::max_sections + 1.0;
  // The fraction is dropped, so an nss of 3.7 asks for 3 areas. The conversion is made only for a
  // count in range, since a negative, huge or NaN value has no defined result as an integer.
  const auto sections = count_known ? static_cast<std::size_t>(nss) : 0;
  std::vector<AreaBreakpoint> columns;
  for (std::size_t j = 0; j < list.size(); ++j) {
    const Where where = column_of(name, j);
    const Json& entry = list[j];
    if (!entry.is_object()) fail(where, messages::expected_area_object);
    refuse_unknown_keys(entry, area_function_keys, where);
    AreaBreakpoint column;
    column.time_ms = number_at(member(entry, "time_ms", where), where.at(".time_ms"));
    column.kind = number_at(member(entry, "kind", where), where.at(".kind"));
    // Optional: without the key the column keeps the default of AreaBreakpoint.
    if (entry.contains("noise_offset")) {
      column.noise_offset = number_at(entry["noise_offset"], where.at(".noise_offset"));
    }
    const Json& areas = member(entry, "areas", where);
    if (!areas.is_array()) fail(where.at(".areas"), messages::expected_number_list);
    for (std::size_t i = 0; i < areas.size(); ++i) {
      column.areas.push_back(number_at(areas[i], where.at(".areas[" + std::to_string(i) + "]")));
    }
    // Compared once the whole list is read, so the message can give both the count found and the
    // count wanted.
    if (count_known && column.areas.size() != sections) {
      fail(where.at(".areas"), messages::wrong_area_count(column.areas.size(), sections));
    }
    columns.push_back(std::move(column));
  }
  return columns;
}

// The law is given by name, and a name outside turbulence_names is refused.
synthesis::Turbulence read_turbulence(const Json& value) {
  const Where where = whole("turbulence");
  if (!value.is_string()) fail(where, messages::expected_string);
  const std::optional<synthesis::Turbulence> law = turbulence_named(value.get<std::string>());
  if (!law) fail(where, messages::unknown_turbulence);
  return *law;
}

// A whole number (a count, kind or offset) as an integer, anything else as
// it is; both read back as the same double.
Json number_json(double value) {
  // The bound lies just under 2 to the 53rd, up to which a double holds each whole number exactly.
  // So 5.0 is written as 5, 5.5 stays as it is, and an infinity fails the bound and is never cast.
  if (std::trunc(value) == value && std::fabs(value) < 9.0e15) {
    return static_cast<std::int64_t>(value);
  }
  return value;
}

// One breakpoint per line, so that a score reads as a table.
std::string track_text(const std::vector<Breakpoint>& track) {
  if (track.empty()) return "[]";
  std::string text = "[\n";
  for (std::size_t j = 0; j < track.size(); ++j) {
    const Breakpoint& b = track[j];
    text += "    " +
            Json::array({number_json(b.time_ms), number_json(b.value), number_json(b.kind)}).dump();
    // JSON allows no comma after the last element, so the last line gets only its line break.
    text += j + 1 < track.size() ? ",\n" : "\n";
  }
  return text + "  ]";
}

std::string area_functions_text(const std::vector<AreaBreakpoint>& columns) {
  if (columns.empty()) return "[]";
  std::string text = "[\n";
  for (std::size_t j = 0; j < columns.size(); ++j) {
    const AreaBreakpoint& column = columns[j];
    // The ordered type keeps the keys as inserted; the plain one sorts them by name and would put
    // the long areas list first.
    nlohmann::ordered_json entry;
    entry["time_ms"] = number_json(column.time_ms);
    entry["kind"] = number_json(column.kind);
    entry["noise_offset"] = number_json(column.noise_offset);
    // The areas go in as doubles, not through number_json, so a whole area such as 2 is written as
    // 2.0.
    entry["areas"] = column.areas;
    text += "    " + entry.dump();
    text += j + 1 < columns.size() ? ",\n" : "\n";
  }
  return text + "  ]";
}

}  // namespace

// The message becomes what(); matrix, column and place are kept beside it so that callers need not
// parse the text.
ScoreError::ScoreError(const std::string& message, std::string matrix, std::size_t column,
                       std::string place)
    : std::invalid_argument(message),
      matrix_(std::move(matrix)),
      column_(column),
      place_(std::move(place)) {}

// The position of the name is the value of the enumerator, so turbulence_names must stay in the
// order of the enum. write_score relies on the same order in the other direction.
std::optional<synthesis::Turbulence> turbulence_named(std::string_view name) {
  const auto found = std::find(turbulence_names.begin(), turbulence_names.end(), name);
  if (found == turbulence_names.end()) return std::nullopt;
  return static_cast<synthesis::Turbulence>(found - turbulence_names.begin());
}

// Checks a name without needing the law itself; an empty result means that the name is known.
std::optional<std::string> turbulence_problem(std::string_view name) {
  if (turbulence_named(name)) return std::nullopt;
  return "turbulence " + std::string(messages::unknown_turbulence);
}

// Builds a score from text alone, without a path in its errors. Required keys go through member(),
// optional ones are tested with contains() and otherwise leave the field at its default.
Score read_score(std::string_view json_text) {
  Json document;
  try {
    document = json::parse_document(json_text);
  } catch (const json::DocumentError& error) {
    // Text that can't be parsed has no matrix to point at, so the matrix and place are empty and
    // the column is 0.
    throw ScoreFormatError(error.what(), "", 0, "");
  }
  if (!document.is_object()) {
    throw ScoreFormatError(std::string(messages::score_not_object), "", 0, "");
  }
  const Where score_place{"", 0, "score"};
  refuse_unknown_keys(document, score_keys, score_place);
  Score score;
  if (document.contains("description")) {
    if (!document["description"].is_string()) {
      fail(whole("description"), messages::expected_string);
    }
    score.description = document["description"].get<std::string>();
  }
  score.nss = number_at(member(document, "nss", score_place), whole("nss"));
  score.dx = number_at(member(document, "dx", score_place), whole("dx"));
  score.TAg0 = read_track(member(document, "TAg0", score_place), "TAg0");
  score.TAgP = read_track(member(document, "TAgP", score_place), "TAgP");
  score.TF0 = read_track(member(document, "TF0", score_place), "TF0");
  if (document.contains("velum")) score.velum = read_track(document["velum"], "velum");
  if (document.contains("turbulence")) score.turbulence = read_turbulence(document["turbulence"]);
  // Read after nss, which decides how many areas each column must hold.
  score.area_functions =
      read_area_functions(member(document, "area_functions", score_place), score.nss);
  return score;
}

// The text is put together by hand to fix the order of the keys and keep one breakpoint per line.
// Every entry before the last ends in a comma, which works whichever optional keys are left out
// because area_functions is always written last.
std::string write_score(const Score& score) {
  std::string text = "{\n";
  if (!score.description.empty()) {
    // dump() adds the quotes and escapes what JSON can't hold as it is, such as a line break.
    text += "  \"description\": " + Json(score.description).dump() + ",\n";
  }
  text += "  \"nss\": " + number_json(score.nss).dump() + ",\n";
  text += "  \"dx\": " + number_json(score.dx).dump() + ",\n";
  text += "  \"TAg0\": " + track_text(score.TAg0) + ",\n";
  text += "  \"TAgP\": " + track_text(score.TAgP) + ",\n";
  text += "  \"TF0\": " + track_text(score.TF0) + ",\n";
  // A score whose port stays closed has no velum key.
  if (!score.velum.empty()) text += "  \"velum\": " + track_text(score.velum) + ",\n";
  // A score of the sources of tollvex has no turbulence key.
  if (score.turbulence != synthesis::Turbulence::cubic) {
    text += "  \"turbulence\": " +
            Json(turbulence_names[static_cast<std::size_t>(score.turbulence)]).dump() + ",\n";
  }
  text += "  \"area_functions\": " + area_functions_text(score.area_functions) + "\n";
  return text + "}\n";
}

Score read_score(std::string_view json_text, const std::filesystem::path& path) {
  try {
    return read_score(json_text);
  } catch (const ScoreFormatError& error) {
    // Only the message gains the path; matrix, column and place are passed on so that the error
    // can still be located.
    throw ScoreFormatError(messages::in_file(path.string(), error.what()), error.matrix(),
                           error.column(), error.place());
  }
}

Score load_score(const std::filesystem::path& path) {
  // Read under the file policy of scores, as every front end reads them.
  std::string text;
  try {
    text = files::read_text_file(path, files::FileKind::score);
  } catch (const files::FileError& error) {
    // A file that can't be read is a ScoreFileError, while bad contents reach the caller as the
    // ScoreFormatError of read_score.
    throw ScoreFileError(error.what());
  }
  return read_score(text, path);
}

// One of the two glottal tracks is enough. When both are empty the error is laid on TAg0. The
// readers here don't call this, so a caller that needs a voice must.
void check_voiced(const Score& score) {
  if (score.TAg0.empty() && score.TAgP.empty()) {
    throw ScoreFormatError(std::string(messages::no_glottal_track), "TAg0", 0, "TAg0");
  }
}

// Goes from a matrix of the synthesis back to the place in the file: column 3 of TAF2 gives
// area_functions[2], as both TAF matrices are built from that list. Column 0 or another matrix
// gives an empty text.
std::string score_place(std::string_view matrix, std::size_t column) {
  if (column == 0) return {};
  const std::string index = "[" + std::to_string(column - 1) + "]";
  if (matrix == "TAF1" || matrix == "TAF2") return "area_functions" + index;
  for (const std::string_view track : {"TAg0", "TAgP", "TF0", "velum"}) {
    if (matrix == track) return std::string(matrix) + index;
  }
  return {};
}

}  // namespace tractus::utterance
