// The argument check of a host call, kept apart from the computation: the
// core decides whether a call may proceed and with which console text and
// error message it is refused; the adapter only prints and raises them.
#pragma once

#include <cstddef>
#include <string>
#include <utility>

namespace tractus {

/// What the check needs to know about one input matrix of a host call.
struct ArgumentShape {
  std::size_t rows = 0;
  std::size_t columns = 0;
  /// True for a real, full, double-precision numeric matrix. Any other class
  /// (single, integer, logical, complex, sparse, char, cell, struct) is
  /// refused, since its data cannot be read as doubles.
  bool real_double = true;

  [[nodiscard]] std::size_t elements() const { return rows * columns; }
};

/// Outcome of an argument check.
struct CallCheck {
  bool passed = true;
  /// Console text to print before raising `error` (the usage lines); may be
  /// empty.
  std::string usage;
  /// Error message the call ends with when it did not pass, exactly as the
  /// host shows it.
  std::string error;
  /// Why the call was refused, in words, for logs, tests and the command
  /// line; the host error stays `error`.
  std::string reason;
  /// The input the refusal names ("TAg0", "velum"), empty when it names
  /// none, and the column it names, counted from 1 (0 for none).
  std::string matrix;
  std::size_t column = 0;

  static CallCheck pass() { return {}; }
  static CallCheck fail(std::string error_message, std::string why, std::string usage_text = {}) {
    return {false, std::move(usage_text), std::move(error_message), std::move(why), {}, 0};
  }
};

}  // namespace tractus
