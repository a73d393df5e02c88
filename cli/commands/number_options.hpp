// Numbers on the command line are written in decimal: "0x10", "0b1",
// "1_000", "inf" and "nan" are refused instead of read as something the
// user did not mean.
#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace tractus::cli {

/// Whether `text` is a decimal number: an optional sign, digits with an
/// optional decimal point, and an optional exponent.
[[nodiscard]] bool is_decimal_number(std::string_view text);

/// A check for every value of a number option (each item of a list).
[[nodiscard]] CLI::Validator decimal_number();

/// A check for a whole number from `lowest` to `highest`, with `what` in
/// its message ("the start count").
[[nodiscard]] CLI::Validator whole_number_between(int lowest, int highest, std::string_view what);

/// A check for a decimal number within a limit of the core: `problem`
/// gives the core's refusal of a value, or nothing.
[[nodiscard]] CLI::Validator within_limit(std::optional<std::string> (*problem)(double));

}  // namespace tractus::cli
