// The one place where the analysis opens files: fixed relative paths,
// written with backslashes, resolved against a list of data folders.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tractus/input_file.hpp"

namespace tractus::analysis {

inline constexpr std::string_view model_spec_path = "data\\specdata\\trelm_spec.dat";
inline constexpr std::string_view nasal_tract_path = "data\\area\\Nt.are";
inline constexpr std::string_view radiation_table_path = "data\\specdata\\rad_imp.dat";

/// The largest data file that is read, in bytes: 16 MB, far above any real
/// one (the data files hold a few kilobytes), so that a wrong file cannot
/// fill the memory.
inline constexpr std::uintmax_t largest_data_file = files::largest_file(files::FileKind::data);

/// The relative path with each backslash replaced by the platform's
/// preferred separator, as the file messages show it.
[[nodiscard]] std::string platform_path(std::string_view backslash_path);

/// What a read by relative path found (see the file policy of every front
/// end, tractus/input_file.hpp).
using FileRead = files::FileRead;

/// Opens the data files by their relative paths.
class DataFileAccess {
 public:
  explicit DataFileAccess(std::vector<std::filesystem::path> folders);
  void set_folders(std::vector<std::filesystem::path> folders);
  [[nodiscard]] const std::vector<std::filesystem::path>& folders() const { return folders_; }

  /// Reads the whole file into `bytes`, trying each folder in order, from
  /// the first that holds it, under the policy of data files: only a
  /// regular file of at most `largest_data_file` bytes is read; anything
  /// else there (a FIFO, a device, a folder, a larger file) is refused at
  /// once, without trying the folders after it, and without blocking or
  /// reading past the limit. `bytes` is empty unless the file was read, and
  /// keeps its capacity, so a buffer reused from call to call stops
  /// allocating once it has held the largest file.
  FileRead read(std::string_view backslash_path, std::string& bytes) const;

  /// The folders in the order they are tried, for messages: "." stands for
  /// the current directory.
  [[nodiscard]] std::string folders_tried() const;

 private:
  std::vector<std::filesystem::path> folders_;
};

}  // namespace tractus::analysis
