// The entry of the analysis: argument check, console trace and the pipeline
// of one call. The public declarations are in tractus/analysis.hpp; this
// header holds what the driver's tests need besides them.
#pragma once

#include <string>

#include "tractus/analysis.hpp"

namespace tractus::analysis {

/// The radiation selector stored for the truncated `tractcfg`(1): 0, 1 and
/// 2 as they are, any other integer as 0.
[[nodiscard]] int radiation_selector(int truncated);

/// printf-style formatting into a string of any length.
template <class... Values>
[[nodiscard]] std::string formatted(const char* format, Values... values);

}  // namespace tractus::analysis

#include <cstdio>

namespace tractus::analysis {

template <class... Values>
std::string formatted(const char* format, Values... values) {
  const int size = std::snprintf(nullptr, 0, format, values...);
  if (size <= 0) return {};
  std::string text(static_cast<std::size_t>(size) + 1, '\0');
  std::snprintf(text.data(), text.size(), format, values...);
  text.resize(static_cast<std::size_t>(size));
  return text;
}

}  // namespace tractus::analysis
