// The results of an analysis for people (a table) and for programs (JSON).
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tractus/analysis.hpp"

namespace tractus::cli {

/// The values as a JSON list of doubles: single-precision results widened,
/// so that they read back exactly.
template <class Values>
[[nodiscard]] nlohmann::ordered_json widened(const Values& values) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const auto value : values) list.push_back(static_cast<double>(value));
  return list;
}

/// Formants, bandwidths and amplitudes as an aligned table, one row each.
[[nodiscard]] std::string formant_table(const analysis::AnalysisResult& result);

/// The inputs and the whole result. Every value is the single-precision
/// result widened to double, so it reads back exactly.
[[nodiscard]] nlohmann::ordered_json analysis_json(const analysis::AnalysisInput& input,
                                                   const analysis::AnalysisResult& result);

}  // namespace tractus::cli
