// Bytes as base64 text (RFC 4648, with padding), so that a JSON answer can
// carry a sound file.
#pragma once

#include <string>
#include <string_view>

namespace tractus::cli {

[[nodiscard]] std::string base64_text(std::string_view bytes);

}  // namespace tractus::cli
