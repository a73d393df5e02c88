/*
 * Reads the preset file into a table of named sets of eight numbers and finds presets by name.
 * load locates the file and passes its text to parse, which reads it twice: once for the checked
 * values and once for the order of the names. Lookups and the list of names use the values'
 * container, while the file's order is kept beside it. Failures in finding, reading or checking
 * the file come out as PresetsFileError, an unknown name as UnknownPreset.
 */
#include "tractus/presets.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "data_text.hpp"
#include "json_document.hpp"
#include "messages.hpp"
#include "tractus/input_file.hpp"

namespace tractus::utterance {

namespace fs = std::filesystem;

namespace {

bool same_ignoring_case(std::string_view a, std::string_view b) {
  // The form of equal with both ends returns false for names of different lengths, so a prefix
  // doesn't match.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

// Duplicate keys keep the last value, as JSON readers do.
nlohmann::json parse_json(std::string_view text) {
  try {
    return json::parse_document(text);
  } catch (const json::DocumentError& error) {
    throw PresetsFileError(error.what());
  }
}

}  // namespace

// PhonemeTable::load uses this too; both loaders take an empty result as file not found.
std::optional<fs::path> find_data_file(const std::vector<fs::path>& folders,
                                       std::string_view relative_path) {
  return files::find_file(folders, fs::path(relative_path));
}

PresetTable PresetTable::parse(std::string_view json_text) {
  const nlohmann::json document = parse_json(json_text);
  if (!document.is_object()) throw PresetsFileError(std::string(messages::presets_not_object));
  PresetTable table;
  for (const auto& [name, values] : document.items()) {
    // The size is settled before the loop below indexes the values; seven or nine numbers are
    // refused just like a value that is no number.
    if (!values.is_array() || values.size() != 8) {
      throw PresetsFileError(messages::preset_not_eight(name));
    }
    Preset preset{};
    for (std::size_t i = 0; i < 8; ++i) {
      if (!values[i].is_number() || !std::isfinite(values[i].get<double>())) {
        throw PresetsFileError(messages::preset_not_eight(name));
      }
      preset[i] = values[i].get<double>();
    }
    table.entries_.emplace(name, preset);
  }
  // The parse above keeps names in byte order; the file's own order is
  // read apart. A name given twice keeps its first place.
  const nlohmann::ordered_json in_file_order = nlohmann::ordered_json::parse(json_text);
  for (const auto& item : in_file_order.items()) {
    if (std::find(table.file_order_.begin(), table.file_order_.end(), item.key()) ==
        table.file_order_.end()) {
      table.file_order_.push_back(item.key());
    }
  }
  return table;
}

PresetTable PresetTable::load(const std::vector<fs::path>& data_folders) {
  const auto path = find_data_file(data_folders, presets_file);
  if (!path) throw PresetsFileError(messages::presets_not_found(folder_list(data_folders)));
  std::string text;
  try {
    text = read_data_text(*path);
  } catch (const files::FileError& error) {
    throw PresetsFileError(error.what());
  }
  try {
    return parse(text);
  } catch (const PresetsFileError& error) {
    throw PresetsFileError(messages::in_file(path->string(), error.what()));
  }
}

const Preset& PresetTable::find(std::string_view name) const {
  // The exact name goes first so that two presets differing only in case, such as "a" and "A", can
  // each be reached; the scan below would stop at whichever comes first. The reference returned
  // leads into this table and must not outlive it.
  if (const auto exact = entries_.find(std::string(name)); exact != entries_.end()) {
    return exact->second;
  }
  for (const auto& [known, preset] : entries_) {
    if (same_ignoring_case(known, name)) return preset;
  }
  std::string known_names;
  for (const std::string& known : names()) {
    if (!known_names.empty()) known_names += ", ";
    known_names += known;
  }
  throw UnknownPreset(messages::unknown_preset(name, known_names));
}

std::vector<std::string> PresetTable::names() const {
  std::vector<std::string> list;
  list.reserve(entries_.size());
  for (const auto& entry : entries_) list.push_back(entry.first);
  return list;
}

}  // namespace tractus::utterance
