// Named articulatory settings: a JSON object from names to the seven
// articulatory parameters followed by the nasal coupling area (cm^2), kept
// in data/presets.json below a data folder.
#pragma once

#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tractus::utterance {

/// Seven articulatory parameters, then the nasal coupling area (cm^2).
using Preset = std::array<double, 8>;

/// Where the presets live below a data folder.
inline constexpr std::string_view presets_file = "data/presets.json";

/// The presets file is missing, unreadable or malformed; the message says
/// what, and where in which file.
class PresetsFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// No preset has the name asked for; the message lists the known ones.
class UnknownPreset : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

/// The first of `folders` / `relative_path` that is a regular file, if any.
/// An empty folder stands for the current one.
[[nodiscard]] std::optional<std::filesystem::path> find_data_file(
    const std::vector<std::filesystem::path>& folders, std::string_view relative_path);

class PresetTable {
 public:
  /// Parses the presets file. Throws PresetsFileError when it is not a JSON
  /// object from names to arrays of 8 finite numbers.
  static PresetTable parse(std::string_view json_text);

  /// Reads data/presets.json of the first of `data_folders` that has it.
  /// Throws PresetsFileError when none has it, or when it cannot be read or
  /// parsed (the message then starts with the file's path).
  static PresetTable load(const std::vector<std::filesystem::path>& data_folders);

  /// The preset of `name`; an exact match first, then one that differs only
  /// in letter case. Throws UnknownPreset naming the known presets when
  /// there is none.
  [[nodiscard]] const Preset& find(std::string_view name) const;

  /// The names of the presets, in byte order.
  [[nodiscard]] std::vector<std::string> names() const;

  /// The names of the presets in the order of the file (a menu's order).
  [[nodiscard]] const std::vector<std::string>& names_in_file_order() const { return file_order_; }

 private:
  std::map<std::string, Preset> entries_;
  std::vector<std::string> file_order_;
};

}  // namespace tractus::utterance
