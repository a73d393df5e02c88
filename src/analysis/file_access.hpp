// The one place where the analysis opens files: fixed relative paths,
// written with backslashes, resolved against a list of data folders.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tractus::analysis {

inline constexpr std::string_view model_spec_path = "data\\specdata\\trelm_spec.dat";
inline constexpr std::string_view nasal_tract_path = "data\\area\\Nt.are";
inline constexpr std::string_view radiation_table_path = "data\\specdata\\rad_imp.dat";

/// The relative path with each backslash replaced by the platform's
/// preferred separator, as the file messages show it.
[[nodiscard]] std::string platform_path(std::string_view backslash_path);

/// Opens the data files by their relative paths.
class DataFileAccess {
 public:
  explicit DataFileAccess(std::vector<std::filesystem::path> folders);
  void set_folders(std::vector<std::filesystem::path> folders);
  [[nodiscard]] const std::vector<std::filesystem::path>& folders() const { return folders_; }

  /// Reads the whole file into `bytes`, trying each folder in order, and
  /// returns true; returns false, with `bytes` empty, when no folder holds a
  /// readable file. `bytes` keeps its capacity, so a buffer reused from call
  /// to call stops allocating once it has held the largest file.
  bool read(std::string_view backslash_path, std::string& bytes) const;

 private:
  std::vector<std::filesystem::path> folders_;
};

}  // namespace tractus::analysis
