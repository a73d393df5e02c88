#include "file_access.hpp"

#include <cstdio>
#include <memory>
#include <utility>

namespace tractus::analysis {

std::string platform_path(std::string_view backslash_path) {
  std::string path(backslash_path);
  const char separator = static_cast<char>(std::filesystem::path::preferred_separator);
  for (char& character : path) {
    if (character == '\\') character = separator;
  }
  return path;
}

DataFileAccess::DataFileAccess(std::vector<std::filesystem::path> folders)
    : folders_(std::move(folders)) {}

void DataFileAccess::set_folders(std::vector<std::filesystem::path> folders) {
  folders_ = std::move(folders);
}

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

bool read_whole_file(const std::filesystem::path& path, std::string& bytes) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) return false;
  bytes.clear();
  char chunk[8192];
  std::size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) bytes.append(chunk, got);
  // A folder given as a file name opens on some systems but reads nothing
  // with an error; treat it as absent.
  return std::ferror(file.get()) == 0;
}

}  // namespace

bool DataFileAccess::read(std::string_view backslash_path, std::string& bytes) const {
  const std::filesystem::path relative(platform_path(backslash_path));
  for (const auto& folder : folders_) {
    const auto path = folder.empty() ? relative : folder / relative;
    if (read_whole_file(path, bytes)) return true;
  }
  bytes.clear();
  return false;
}

}  // namespace tractus::analysis
