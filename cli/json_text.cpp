#include "json_text.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "command_error.hpp"
#include "messages.hpp"

namespace tractus::cli {

namespace {

// nlohmann's messages start with "[json.exception.parse_error.101] "; the
// rest says where and what.
std::string without_exception_tag(const std::string& message) {
  const std::size_t end = message.find("] ");
  return message.starts_with("[json.exception.") && end != std::string::npos
             ? message.substr(end + 2)
             : message;
}

}  // namespace

nlohmann::json parse_json(std::string_view text) {
  try {
    return nlohmann::json::parse(text.begin(), text.end());
  } catch (const nlohmann::json::parse_error& error) {
    throw FileFormatError(without_exception_tag(error.what()));
  }
}

std::string read_text_file(const std::string& path) {
  // A folder opens as a stream on some systems and then reads as empty.
  std::error_code error;
  // A missing path also gives false here and is reported by the open check below.
  if (std::filesystem::is_directory(path, error)) {
    throw CommandError(ExitCode::bad_file, messages::cannot_read(path));
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) throw CommandError(ExitCode::bad_file, messages::cannot_read(path));
  std::ostringstream text;
  // An empty file sets the fail state on `text`, not on `file`, and so yields an empty string.
  text << file.rdbuf();
  if (file.bad()) throw CommandError(ExitCode::bad_file, messages::cannot_read(path));
  return text.str();
}

}  // namespace tractus::cli
