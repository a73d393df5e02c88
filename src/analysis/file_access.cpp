#include "file_access.hpp"

#include <cstdio>
#include <memory>
#include <system_error>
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

std::string DataFileAccess::folders_tried() const {
  std::string list;
  for (const auto& folder : folders_) {
    if (!list.empty()) list += ", ";
    list += folder.empty() ? std::string(".") : folder.string();
  }
  return list;
}

namespace {

namespace fs = std::filesystem;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

std::string larger_than_the_limit(const fs::path& path) {
  return path.string() + " is larger than 16 MB";
}

// What stands at `path` when it is not a regular file, for the refusal.
std::string what_stands_there(fs::file_type type) {
  switch (type) {
    case fs::file_type::directory:
      return "a folder";
    case fs::file_type::fifo:
      return "a FIFO";
    case fs::file_type::character:
    case fs::file_type::block:
      return "a device";
    case fs::file_type::socket:
      return "a socket";
    default:
      return "a special file";
  }
}

// The file at `path`, checked before it is opened: opening a FIFO would wait
// for a writer, and reading a device may never end.
FileRead read_whole_file(const fs::path& path, std::string& bytes) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);  // through symbolic links
  if (error || !fs::exists(status)) return {FileRead::Outcome::missing, {}, {}};
  if (!fs::is_regular_file(status)) {
    return {FileRead::Outcome::refused, path,
            path.string() + " is not a regular file but " + what_stands_there(status.type())};
  }
  const std::uintmax_t size = fs::file_size(path, error);
  if (!error && size > largest_data_file) {
    return {FileRead::Outcome::refused, path, larger_than_the_limit(path)};
  }

  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) return {FileRead::Outcome::missing, {}, {}};
  char chunk[8192];
  std::size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) {
    bytes.append(chunk, got);
    // A file that grew after its size was taken is still held to the limit.
    if (bytes.size() > largest_data_file) {
      bytes.clear();
      return {FileRead::Outcome::refused, path, larger_than_the_limit(path)};
    }
  }
  // A file that opens but cannot be read counts as absent.
  if (std::ferror(file.get()) != 0) {
    bytes.clear();
    return {FileRead::Outcome::missing, {}, {}};
  }
  return {FileRead::Outcome::read, path, {}};
}

}  // namespace

FileRead DataFileAccess::read(std::string_view backslash_path, std::string& bytes) const {
  const fs::path relative(platform_path(backslash_path));
  bytes.clear();
  for (const auto& folder : folders_) {
    const auto path = folder.empty() ? relative : folder / relative;
    FileRead found = read_whole_file(path, bytes);
    if (found.outcome != FileRead::Outcome::missing) return found;
  }
  return {};
}

}  // namespace tractus::analysis
