/*
 * Turns a score's JSON text into a Score and back. Reading checks the structure as it goes: keys
 * against fixed lists, then the type of each member, and a problem inside the document is thrown
 * at once as a FileFormatError that starts with its place, such as area_functions[2].areas[0]. nss
 * has to be read before the area functions, since it sets how many areas a column must hold.
 * Writing lays out the outer text by hand, which fixes the key order and gives each breakpoint its
 * own line, and leaves numbers and strings to the JSON library.
 */
#include "score_file.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "command_error.hpp"
#include "json_text.hpp"
#include "messages.hpp"

namespace tractus::cli {

namespace {

using Json = nlohmann::json;

// A key added to the format has to be listed here as well as read in parse_score, since an
// unlisted key makes the whole score fail.
const std::vector<std::string> score_keys{"description", "nss", "dx",    "TAg0",
                                          "TAgP",        "TF0", "velum", "area_functions"};
const std::vector<std::string> area_keys{"time_ms", "kind", "noise_offset", "areas"};

[[noreturn]] void fail(const std::string& place, std::string_view problem) {
  throw FileFormatError(place + ": " + std::string(problem));
}

double number_at(const Json& value, const std::string& place) {
  if (!value.is_number()) fail(place, messages::expected_number);
  return value.get<double>();
}

// The reference points into `object`, so it is good only while that JSON value lives. Callers have
// already checked that `object` is a JSON object.
const Json& member(const Json& object, const std::string& key, const std::string& place) {
  const auto found = object.find(key);
  if (found == object.end()) fail(place, messages::missing_key(key));
  return *found;
}

void refuse_unknown_keys(const Json& object, const std::vector<std::string>& known,
                         const std::string& place) {
  for (const auto& item : object.items()) {
    if (std::find(known.begin(), known.end(), item.key()) == known.end()) {
      fail(place, messages::unknown_key(item.key()));
    }
  }
}

std::vector<Breakpoint> parse_track(const Json& track, const std::string& name) {
  if (!track.is_array()) fail(name, messages::expected_breakpoint_list);
  std::vector<Breakpoint> breakpoints;
  for (std::size_t j = 0; j < track.size(); ++j) {
    const std::string place = name + "[" + std::to_string(j) + "]";
    const Json& column = track[j];
    if (!column.is_array() || column.size() != 3) fail(place, messages::expected_breakpoint);
    breakpoints.push_back(
        {number_at(column[0], place), number_at(column[1], place), number_at(column[2], place)});
  }
  return breakpoints;
}

std::vector<AreaBreakpoint> parse_area_functions(const Json& list, double nss) {
  const std::string name = "area_functions";
  if (!list.is_array()) fail(name, messages::expected_area_list);
  // Only a section count the synthesis can hold says how many areas each
  // column must have; any other count is the synthesis's to refuse.
  const bool count_known = nss >= 1.0 && nss < synthesis::max_sections + 1.0;
  // The cast drops a fraction, so an nss of 17.5 asks for 17 areas. The range test comes first
  // because a double outside the range of std::size_t has no valid conversion. The 0 for an
  // unknown count is not compared with anything.
  const auto sections = count_known ? static_cast<std::size_t>(nss) : 0;
  std::vector<AreaBreakpoint> columns;
  for (std::size_t j = 0; j < list.size(); ++j) {
    const std::string place = name + "[" + std::to_string(j) + "]";
    const Json& entry = list[j];
    if (!entry.is_object()) fail(place, messages::expected_area_object);
    refuse_unknown_keys(entry, area_keys, place);
    AreaBreakpoint column;
    column.time_ms = number_at(member(entry, "time_ms", place), place + ".time_ms");
    column.kind = number_at(member(entry, "kind", place), place + ".kind");
    // Without the key, noise_offset stays as AreaBreakpoint initialises it.
    if (entry.contains("noise_offset")) {
      column.noise_offset = number_at(entry["noise_offset"], place + ".noise_offset");
    }
    const Json& areas = member(entry, "areas", place);
    if (!areas.is_array()) fail(place + ".areas", messages::expected_number_list);
    for (std::size_t i = 0; i < areas.size(); ++i) {
      column.areas.push_back(number_at(areas[i], place + ".areas[" + std::to_string(i) + "]"));
    }
    // Compared after the whole list is read, so an entry that is not a number is reported before a
    // wrong length.
    if (count_known && column.areas.size() != sections) {
      fail(place + ".areas", messages::wrong_area_count(column.areas.size(), sections));
    }
    columns.push_back(std::move(column));
  }
  return columns;
}

// A whole number (a count, kind or offset) as an integer, anything else as
// it is; both read back as the same double.
Json number_json(double value) {
  // Below 9.0e15, which lies under 2^53, a whole double is exact and fits std::int64_t: 17.0 is
  // written as 17, while 0.5 stays a double. A value such as 1e300 would overflow the cast, so it
  // stays a double too.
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
    text += j + 1 < track.size() ? ",\n" : "\n";
  }
  return text + "  ]";
}

std::string area_functions_text(const std::vector<AreaBreakpoint>& columns) {
  if (columns.empty()) return "[]";
  std::string text = "[\n";
  for (std::size_t j = 0; j < columns.size(); ++j) {
    const AreaBreakpoint& column = columns[j];
    // ordered_json keeps the order of insertion; the plain Json type would sort the keys and put
    // "areas" first.
    nlohmann::ordered_json entry;
    entry["time_ms"] = number_json(column.time_ms);
    entry["kind"] = number_json(column.kind);
    entry["noise_offset"] = number_json(column.noise_offset);
    entry["areas"] = column.areas;
    text += "    " + entry.dump();
    text += j + 1 < columns.size() ? ",\n" : "\n";
  }
  return text + "  ]";
}

}  // namespace

Score parse_score(std::string_view json_text) {
  const Json document = parse_json(json_text);
  if (!document.is_object()) throw FileFormatError(std::string(messages::score_not_object));
  // Unknown keys are refused before required ones are looked up, so a misspelt "TAG0" is reported
  // as unknown rather than as a missing TAg0.
  refuse_unknown_keys(document, score_keys, "score");
  Score score;
  // The contains test guards the [] below: on a const Json, operator[] with an absent key is
  // undefined behaviour.
  if (document.contains("description")) {
    if (!document["description"].is_string()) fail("description", messages::expected_string);
    score.description = document["description"].get<std::string>();
  }
  score.nss = number_at(member(document, "nss", "score"), "nss");
  score.dx = number_at(member(document, "dx", "score"), "dx");
  score.TAg0 = parse_track(member(document, "TAg0", "score"), "TAg0");
  score.TAgP = parse_track(member(document, "TAgP", "score"), "TAgP");
  score.TF0 = parse_track(member(document, "TF0", "score"), "TF0");
  if (document.contains("velum")) score.velum = parse_track(document["velum"], "velum");
  score.area_functions =
      parse_area_functions(member(document, "area_functions", "score"), score.nss);
  return score;
}

std::string score_to_json(const Score& score) {
  std::string text = "{\n";
  if (!score.description.empty()) {
    // dump adds the quotes and escapes, so a quote or line break in the description still gives
    // valid JSON.
    text += "  \"description\": " + Json(score.description).dump() + ",\n";
  }
  text += "  \"nss\": " + number_json(score.nss).dump() + ",\n";
  text += "  \"dx\": " + number_json(score.dx).dump() + ",\n";
  text += "  \"TAg0\": " + track_text(score.TAg0) + ",\n";
  text += "  \"TAgP\": " + track_text(score.TAgP) + ",\n";
  text += "  \"TF0\": " + track_text(score.TF0) + ",\n";
  // A score whose port stays closed has no velum key.
  if (!score.velum.empty()) text += "  \"velum\": " + track_text(score.velum) + ",\n";
  // The last key is written even for an empty list, so the optional keys above can each end with a
  // comma.
  text += "  \"area_functions\": " + area_functions_text(score.area_functions) + "\n";
  return text + "}\n";
}

}  // namespace tractus::cli
