#include "json_text.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "command_error.hpp"
#include "json_document.hpp"
#include "messages.hpp"

namespace tractus::cli {

nlohmann::json parse_json(std::string_view text) {
  try {
    return json::parse_document(text);
  } catch (const json::DocumentError& error) {
    throw FileFormatError(error.what());
  }
}

std::string read_text_file(const std::string& path) {
  // A folder opens as a stream on some systems and then reads as empty.
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) {
    throw CommandError(ExitCode::bad_file, messages::cannot_read(path));
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) throw CommandError(ExitCode::bad_file, messages::cannot_read(path));
  std::ostringstream text;
  text << file.rdbuf();
  if (file.bad()) throw CommandError(ExitCode::bad_file, messages::cannot_read(path));
  return text.str();
}

}  // namespace tractus::cli
