// Named articulatory settings: a JSON object from names to the seven
// articulatory parameters followed by the nasal coupling area (cm^2).
#pragma once

#include <array>
#include <map>
#include <string>
#include <string_view>

namespace tractus::cli {

/// Seven articulatory parameters, then the nasal coupling area (cm^2).
using Preset = std::array<double, 8>;

/// Where the presets live below a data folder.
inline constexpr std::string_view presets_file = "data/presets.json";

class PresetTable {
 public:
  /// Parses the presets file. Throws FileFormatError when it is not a JSON
  /// object from names to arrays of 8 finite numbers.
  static PresetTable parse(std::string_view json_text);

  /// The preset of `name`; an exact match first, then one that differs only
  /// in letter case. Throws CommandError (bad option) naming the known
  /// presets when there is none.
  [[nodiscard]] const Preset& find(std::string_view name) const;

 private:
  std::map<std::string, Preset> entries_;
};

}  // namespace tractus::cli
