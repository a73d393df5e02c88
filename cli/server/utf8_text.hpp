// Text that came over the network: whether it is UTF-8, and a form of it
// that is, for the messages that quote it back.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tractus::cli {

/// Where the first byte lies that does not belong to well-formed UTF-8
/// (an overlong form, a surrogate or a code point beyond U+10FFFF count as
/// ill-formed); none when all of `text` is UTF-8.
[[nodiscard]] std::optional<std::size_t> first_invalid_utf8(std::string_view text);

/// `text` with every ill-formed sequence replaced by U+FFFD, so that it can
/// be quoted in a JSON message.
[[nodiscard]] std::string valid_utf8(std::string_view text);

}  // namespace tractus::cli
