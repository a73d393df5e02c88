#include "data_text.hpp"

#include <fstream>
#include <sstream>
#include <system_error>

namespace tractus::utterance {

std::optional<std::string> read_text(const std::filesystem::path& path) {
  // A folder opens as a stream on some systems and then reads as empty.
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) return std::nullopt;
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::ostringstream text;
  text << file.rdbuf();
  if (file.bad()) return std::nullopt;
  return text.str();
}

std::string folder_list(const std::vector<std::filesystem::path>& folders) {
  std::string list;
  for (const std::filesystem::path& folder : folders) {
    // No separator precedes the first entry: an empty path and "/usr" give "., /usr".
    if (!list.empty()) list += ", ";
    list += folder.empty() ? std::string(".") : folder.string();
  }
  return list;
}

}  // namespace tractus::utterance
