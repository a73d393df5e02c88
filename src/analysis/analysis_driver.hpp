// The entry of the analysis: argument check, console trace and the pipeline
// of one call. The public declarations are in tractus/analysis.hpp; this
// header holds what the driver's tests need besides them.
#pragma once

#include <string>
#include <vector>

#include "analysis_types.hpp"
#include "file_access.hpp"
#include "tractus/analysis.hpp"

namespace tractus::analysis {

/// The radiation selector stored for the truncated `tractcfg`(1): 0, 1 and
/// 2 as they are, any other integer as 0.
[[nodiscard]] int radiation_selector(int truncated);

/// Reads the nasal sections. An unreadable nasal tract file is reported to
/// `process_output` and leaves no sections; the call goes on without them.
void read_nasal_sections(const DataFileAccess& files, std::string& bytes,
                         std::vector<TubeSection>& sections, TextSink& process_output);

/// Throws `AnalysisError` when the nasal branch is on without nasal sections.
void require_nasal_sections(const AcousticConfig& config,
                            const std::vector<TubeSection>& nasal_sections);

/// Reads the radiation table of `Rad_boundary` 2; throws `AnalysisError`
/// when it is missing or unusable.
void read_radiation(const DataFileAccess& files, std::string& bytes, RadiationTable& table,
                    TextSink& process_output);

/// printf-style formatting into a string of any length.
template <class... Values>
[[nodiscard]] std::string formatted(const char* format, Values... values);

}  // namespace tractus::analysis

#include <cstdio>

namespace tractus::analysis {

template <class... Values>
std::string formatted(const char* format, Values... values) {
  // Most texts fit the buffer and are formatted once; a longer one is
  // formatted again at its length.
  char buffer[128];
  const int size = std::snprintf(buffer, sizeof buffer, format, values...);
  if (size <= 0) return {};
  if (static_cast<std::size_t>(size) < sizeof buffer) {
    return std::string(buffer, static_cast<std::size_t>(size));
  }
  std::string text(static_cast<std::size_t>(size) + 1, '\0');
  std::snprintf(text.data(), text.size(), format, values...);
  text.resize(static_cast<std::size_t>(size));
  return text;
}

}  // namespace tractus::analysis
