// The case-insensitive ASCII comparisons of HTTP's header names, tokens
// and media types.
#pragma once

#include <string>
#include <string_view>

namespace tractus::cli {

/// `text` with A-Z in lower case; every other byte as it is.
[[nodiscard]] std::string ascii_lower(std::string_view text);

/// Whether `a` and `b` are equal ignoring the case of A-Z.
[[nodiscard]] bool ascii_iequals(std::string_view a, std::string_view b);

/// `text` without spaces and tabs at either end.
[[nodiscard]] std::string_view trim_blanks(std::string_view text);

/// Whether the comma-separated list `list` holds `token`, ignoring case.
[[nodiscard]] bool has_token(std::string_view list, std::string_view token);

}  // namespace tractus::cli
