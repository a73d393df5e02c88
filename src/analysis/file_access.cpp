/*
 * Maps the fixed backslash paths to the platform's form and reads them through an ordered folder
 * list, which can be replaced between reads. The search itself is left to the shared file reader.
 */
#include "file_access.hpp"

#include <utility>

#include "tractus/analysis.hpp"

namespace tractus::analysis {

std::string platform_path(std::string_view backslash_path) {
  std::string path(backslash_path);
  const char separator = static_cast<char>(std::filesystem::path::preferred_separator);
  // Where the preferred separator is itself a backslash, this leaves the path unchanged.
  for (char& character : path) {
    if (character == '\\') character = separator;
  }
  return path;
}

std::array<std::filesystem::path, 3> data_file_paths() {
  return {platform_path(model_spec_path), platform_path(nasal_tract_path),
          platform_path(radiation_table_path)};
}

DataFileAccess::DataFileAccess(std::vector<std::filesystem::path> folders)
    : folders_(std::move(folders)) {}

void DataFileAccess::set_folders(std::vector<std::filesystem::path> folders) {
  folders_ = std::move(folders);
}

std::string DataFileAccess::folders_tried() const {
  std::string list;
  for (const auto& folder : folders_) {
    if (!list.empty()) list += ", ";
    // An empty folder path would show as a gap in the message, so it is written as a dot.
    list += folder.empty() ? std::string(".") : folder.string();
  }
  return list;
}

FileRead DataFileAccess::read(std::string_view backslash_path, std::string& bytes) const {
  return files::find_and_read(folders_, platform_path(backslash_path), files::FileKind::data,
                              bytes);
}

}  // namespace tractus::analysis
