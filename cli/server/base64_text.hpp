// Bytes as base64 text and back (RFC 4648, the standard alphabet with '='
// padding), so that the JSON of the API can carry a sound file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tractus::cli {

/// The base64 text of `bytes`, padded to a multiple of four characters.
[[nodiscard]] std::string base64_text(std::string_view bytes);

/// Decodes `text` into `bytes`. Returns why it cannot, with the offset of
/// the first character at fault: a character outside the alphabet (white
/// space included), padding anywhere but at the end, or a length that is no
/// multiple of four. `bytes` is empty after a failure.
[[nodiscard]] std::optional<std::string> decode_base64(std::string_view text, std::string& bytes);

}  // namespace tractus::cli
