/*
 * Reads named presets from JSON text into a sorted map and looks them up by name. parse checks the
 * whole document before it returns a table, so one bad entry rejects them all. find then works on
 * that table and does not change it.
 */
#include "presets.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <nlohmann/json.hpp>

#include "command_error.hpp"
#include "json_text.hpp"
#include "messages.hpp"

namespace tractus::cli {

namespace {

// The four-iterator form of equal also compares lengths, so a prefix does not match. The casts
// matter because tolower is undefined for negative char values.
bool same_ignoring_case(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

}  // namespace

PresetTable PresetTable::parse(std::string_view json_text) {
  const nlohmann::json document = parse_json(json_text);
  if (!document.is_object()) throw FileFormatError(std::string(messages::presets_not_object));
  PresetTable table;
  for (const auto& [name, values] : document.items()) {
    if (!values.is_array() || values.size() != 8) {
      throw FileFormatError(messages::preset_not_eight(name));
    }
    Preset preset{};
    for (std::size_t i = 0; i < 8; ++i) {
      if (!values[i].is_number() || !std::isfinite(values[i].get<double>())) {
        throw FileFormatError(messages::preset_not_eight(name));
      }
      preset[i] = values[i].get<double>();
    }
    table.entries_.emplace(name, preset);
  }
  return table;
}

const Preset& PresetTable::find(std::string_view name) const {
  if (const auto exact = entries_.find(std::string(name)); exact != entries_.end()) {
    return exact->second;
  }
  // The map is in byte order, so if AA and aa were both known, Aa would find AA.
  for (const auto& [known, preset] : entries_) {
    if (same_ignoring_case(known, name)) return preset;
  }
  std::string known_names;
  for (const auto& entry : entries_) {
    if (!known_names.empty()) known_names += ", ";
    known_names += entry.first;
  }
  throw CommandError(ExitCode::bad_option, messages::unknown_preset(name, known_names));
}

}  // namespace tractus::cli
