/*
 * Forwards to the parser in json:: and the reader in files:: and rethrows their errors as the
 * command's own types, message kept; other exceptions pass through.
 */
#include "json_text.hpp"

#include "command_error.hpp"
#include "json_document.hpp"

namespace tractus::cli {

nlohmann::json parse_json(std::string_view text) {
  try {
    return json::parse_document(text);
  } catch (const json::DocumentError& error) {
    throw FileFormatError(error.what());
  }
}

std::string read_text_file(const std::string& path, files::FileKind kind) {
  try {
    return files::read_text_file(path, kind);
  } catch (const files::FileError& error) {
    throw CommandError(ExitCode::bad_file, error.what());
  }
}

}  // namespace tractus::cli
