// The checks of the JSON API's requests: the body is JSON text and one
// object, its keys are known, and its values have the kinds and ranges the
// API takes. Each check throws BadRequest with the message for the client.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "commands.hpp"

namespace tractus::cli {

/// A request the API cannot use; its message goes back with status 400.
class BadRequest : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Why `body` cannot be JSON text: a byte that is not UTF-8 or a NUL byte,
/// with its offset; nothing when it may be. (A JSON parser may take a NUL
/// for the end of its input and answer what came before.)
[[nodiscard]] std::optional<std::string> json_text_fault(std::string_view body);

/// The body as one JSON object.
[[nodiscard]] nlohmann::json request_object(std::string_view body);

/// Refuses a key of `request` that is not one of `keys`, naming them.
void allow_only(const nlohmann::json& request, std::initializer_list<std::string_view> keys);

[[nodiscard]] double finite_number(const nlohmann::json& value, std::string_view key);

/// The string given for `key`: refused with `expected` when it is none, and
/// with the place of a NUL when it holds one (JSON's \u0000), which the
/// core's C strings would end it at.
[[nodiscard]] std::string text_value(const nlohmann::json& value, std::string_view key,
                                     std::string_view expected);

/// A list of exactly `count` finite numbers.
[[nodiscard]] std::vector<double> finite_numbers(const nlohmann::json& value, std::string_view key,
                                                 std::size_t count);

/// A whole number from `lowest` to `highest`.
[[nodiscard]] int whole_number(const nlohmann::json& value, std::string_view key, int lowest,
                               int highest);

/// The switches, constants and coupling area a request may set.
[[nodiscard]] AcousticOptions acoustic_options(const nlohmann::json& request);

}  // namespace tractus::cli
