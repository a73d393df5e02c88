// Numbers read from text as std::from_chars reads them: no locale, no
// leading white space or '+', correctly rounded; and written as the
// shortest text that reads back as the same double. Where the C++ library
// has no floating-point from_chars or to_chars (the browser build's),
// strtof, strtod and snprintf of its one locale stand in.
#pragma once

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>

namespace tractus {

/// What std::from_chars gives for a float or double, through strtof or
/// strtod. The characters a decimal number, "inf", "infinity" or "nan" may
/// hold are copied out (the text need not end in a null); anything else
/// ends the number, so that "0x10" reads as 0, as from_chars reads it, not
/// as hexadecimal. Leading white space and '+' are refused, as from_chars
/// refuses them; a value beyond the type's range is result_out_of_range.
template <class Number>
std::from_chars_result read_decimal_through_strtod(const char* first, const char* last,
                                                   Number& value) {
  static_assert(std::is_same_v<Number, float> || std::is_same_v<Number, double>);
  std::string digits;
  for (const char* next = first; next < last; ++next) {
    const char c = *next;
    const bool numeric =
        (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E';
    const bool named = std::string_view("infatyINFATY").find(c) != std::string_view::npos;
    if (!numeric && !named) break;
    digits.push_back(c);
  }
  if (digits.empty() || digits.front() == '+') return {first, std::errc::invalid_argument};
  char* end = nullptr;
  errno = 0;
  Number parsed{};
  if constexpr (std::is_same_v<Number, float>) {
    parsed = std::strtof(digits.c_str(), &end);
  } else {
    parsed = std::strtod(digits.c_str(), &end);
  }
  if (end == digits.c_str()) return {first, std::errc::invalid_argument};
  const char* stop = first + (end - digits.c_str());
  if (errno == ERANGE) return {stop, std::errc::result_out_of_range};
  value = parsed;
  return {stop, std::errc{}};
}

/// A number of `first`..`last` as std::from_chars reads it, for every
/// C++ library the project is built with.
template <class Number>
std::from_chars_result read_decimal(const char* first, const char* last, Number& value) {
#if defined(__cpp_lib_to_chars)
  return std::from_chars(first, last, value);
#else
  if constexpr (std::is_integral_v<Number>) {
    return std::from_chars(first, last, value);
  } else {
    return read_decimal_through_strtod(first, last, value);
  }
#endif
}

/// The shortest text that snprintf's "%.*g" gives for `value` and that
/// strtod reads back as `value`.
inline std::string write_decimal_through_snprintf(double value) {
  std::array<char, 32> digits{};
  for (int precision = 1; precision < 17; ++precision) {
    std::snprintf(digits.data(), digits.size(), "%.*g", precision, value);
    if (std::strtod(digits.data(), nullptr) == value) return digits.data();
  }
  std::snprintf(digits.data(), digits.size(), "%.17g", value);
  return digits.data();
}

/// `value` as printf's "%.*g" writes it with `significant_digits` digits
/// (six is what a plain "%g" gives): the form of the numbers in the
/// messages a caller reads, where a short text matters more than the last
/// bit.
inline std::string write_significant_digits(double value, int significant_digits = 6) {
  std::array<char, 32> digits{};
  std::snprintf(digits.data(), digits.size(), "%.*g", significant_digits, value);
  return digits.data();
}

/// The shortest text that reads back as `value`, as std::to_chars writes
/// it, for every C++ library the project is built with.
inline std::string write_decimal(double value) {
#if defined(__cpp_lib_to_chars)
  std::array<char, 32> digits{};
  const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
  return {digits.data(), end};
#else
  return write_decimal_through_snprintf(value);
#endif
}

}  // namespace tractus
