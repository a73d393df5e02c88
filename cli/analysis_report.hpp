// The results of an analysis for people (a table) and for programs (JSON).
#pragma once

#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <vector>

#include "tractus/analysis.hpp"

namespace tractus::cli {

/// The frequencies (Hz) of the scan points of `levels`. The scan starts at
/// 40 Hz and sets each later step from the change of level between the last
/// two points, so the levels tell the frequencies.
[[nodiscard]] std::vector<float> scan_frequencies(std::span<const float> levels);

/// Formants, bandwidths and amplitudes as an aligned table, one row each.
[[nodiscard]] std::string formant_table(const analysis::AnalysisResult& result);

/// The inputs and the whole result. Every value is the single-precision
/// result widened to double, so it reads back exactly.
[[nodiscard]] nlohmann::ordered_json analysis_json(const analysis::AnalysisInput& input,
                                                   const analysis::AnalysisResult& result);

}  // namespace tractus::cli
