/*
 * Turns a finished analysis into text for the terminal or into a JSON document. Both functions
 * only read the result and return a new value, so they can be called in either order and the
 * caller decides where the output goes.
 */
#include "analysis_report.hpp"

#include <algorithm>
#include <cstdio>

namespace tractus::cli {

// The number of formant frequencies sets the number of rows, so `bandwidths` and `amplitudes` must
// be at least as long; they are indexed without a check.
std::string formant_table(const analysis::AnalysisResult& result) {
  std::string table = "Formant  Frequency (Hz)  Bandwidth (Hz)  Amplitude (dB)\n";
  std::array<char, 128> row{};
  for (std::size_t k = 0; k < result.formant_freqs.size(); ++k) {
    // The widths follow the header: "F" plus 7 columns, a space and 14 more end at column 23, just
    // where "Frequency (Hz)" ends. A change to a heading needs the same change here. snprintf cuts
    // off a row that would not fit the buffer.
    std::snprintf(row.data(), row.size(), "F%-7zu %14.1f  %14.1f  %14.2f\n", k + 1,
                  static_cast<double>(result.formant_freqs[k]),
                  static_cast<double>(result.bandwidths[k]),
                  static_cast<double>(result.amplitudes[k]));
    table += row.data();
  }
  if (result.formant_freqs.empty()) table += "(no formant between 40 and 5000 Hz)\n";
  return table;
}

// An ordered_json keeps its keys in the order of insertion, so the order of the assignments below
// is the order in the output.
nlohmann::ordered_json analysis_json(const analysis::AnalysisInput& input,
                                     const analysis::AnalysisResult& result) {
  nlohmann::ordered_json document;
  document["tractcfg"] = input.tractcfg;
  document["phycons"] = input.phycons;
  document["p3cfg"] = input.p3cfg;

  nlohmann::ordered_json areas = nlohmann::ordered_json::array();
  nlohmann::ordered_json lengths = nlohmann::ordered_json::array();
  for (const TubeSection& section : result.area_function) {
    areas.push_back(static_cast<double>(section.area));
    lengths.push_back(static_cast<double>(section.length));
  }
  // The nested braces become an object because each inner pair starts with a string. Entry k of
  // both lists describes the same section.
  document["area_function"] = {{"areas_cm2", areas}, {"lengths_cm", lengths}};
  document["transfer_function"] = {{"frequencies_hz", widened(result.scan_freqs)},
                                   {"levels_db", widened(result.levels)}};
  document["formants"] = {{"frequencies_hz", widened(result.formant_freqs)},
                          {"bandwidths_hz", widened(result.bandwidths)},
                          {"amplitudes_db", widened(result.amplitudes)}};

  const auto points = [&](const std::array<analysis::Point, analysis::outline_capacity>& line) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    // The smaller of count and capacity keeps the index inside the fixed arrays; a count of 0
    // gives an empty list. Each point is a pair of numbers, [x, y].
    for (int k = 0; k < std::min(result.outline_point_count, analysis::outline_capacity); ++k) {
      list.push_back({static_cast<double>(line[k].x), static_cast<double>(line[k].y)});
    }
    return list;
  };
  // This count is written as the result holds it, without the limit applied to the two lists.
  document["outline"] = {{"point_count", result.outline_point_count},
                         {"inner", points(result.inner_outline)},
                         {"outer", points(result.outer_outline)}};
  document["lips"] = {{"half_width", static_cast<double>(result.lip_half_width)},
                      {"half_height", static_cast<double>(result.lip_half_height)}};
  return document;
}

}  // namespace tractus::cli
