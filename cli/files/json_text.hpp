// JSON text and whole files read in, with parse errors as FileFormatError.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "tractus/input_file.hpp"

namespace tractus::cli {

/// Parses `text`; a syntax error becomes a FileFormatError with its line
/// and column. Duplicate keys keep the last value, as JSON readers do.
[[nodiscard]] nlohmann::json parse_json(std::string_view text);

/// The text of a whole file, read under the file policy of `kind` (see
/// files::read_text_file); a CommandError (bad file) naming the path when
/// it cannot be read, is refused or is no text.
[[nodiscard]] std::string read_text_file(const std::string& path, files::FileKind kind);

}  // namespace tractus::cli
