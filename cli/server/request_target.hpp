// The request target of an HTTP request ("/api/presets?speaker=female"):
// its path and query, percent-decoded.
#pragma once

#include <string>
#include <string_view>

#include "http_message.hpp"

namespace tractus::cli {

/// Splits `target` at its '?' and decodes both parts: "%XX" gives the byte
/// XX, and in the query '+' gives a space and '&' separates name=value
/// pairs. False, with `path` and `query` unspecified, when a '%' is not
/// followed by two hex digits. The bytes decoded are not checked: a path
/// or value need not be UTF-8.
[[nodiscard]] bool decode_target(std::string_view target, std::string& path, HttpFields& query);

}  // namespace tractus::cli
