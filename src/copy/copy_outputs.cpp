// What the front ends make of a copy besides its score: the rate it is
// spoken at, its frame table and the TextGrid of its frame labels.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "decimal_text.hpp"
#include "tractus/copy.hpp"
#include "tractus/input_policy.hpp"
#include "tractus/synthesis.hpp"
#include "tractus/textgrid.hpp"

namespace tractus::copy {

namespace {

// A value of the table: empty where the frame has none.
void append_field(std::string& line, double value) {
  line += ',';
  if (std::isfinite(value)) line += write_decimal(value);
}

// "F1_hz" for formant 0; appended, as g++ warns of a string literal
// added to a number's text.
std::string formant_column(std::string_view prefix, std::size_t index) {
  std::string name(prefix);
  name.append(std::to_string(index + 1)).append("_hz");
  return name;
}

}  // namespace

int copy_rate_hz(int recording_rate_hz) {
  int chosen = synthesis::offered_rates_hz.front();
  for (const int rate : synthesis::offered_rates_hz) {
    if (std::abs(rate - recording_rate_hz) <= std::abs(chosen - recording_rate_hz)) chosen = rate;
  }
  return chosen;
}

std::vector<FrameColumn> frame_columns(const CopyResult& copy) {
  std::vector<FrameColumn> columns;
  const auto column = [&](std::string name, auto value_of) {
    FrameColumn added{std::move(name), {}};
    added.values.reserve(copy.frames.size());
    for (const CopyFrame& frame : copy.frames) added.values.push_back(value_of(frame));
    columns.push_back(std::move(added));
  };
  column("time_s", [](const CopyFrame& f) { return f.time_s; });
  column("f0_hz", [](const CopyFrame& f) { return f.f0_hz; });
  column("intensity_db", [](const CopyFrame& f) { return f.intensity_db; });
  column("noise_centroid_hz", [](const CopyFrame& f) { return f.noise_centroid_hz; });
  for (std::size_t i = 0; i < recording::tracked_formant_count; ++i) {
    column(formant_column("F", i), [i](const CopyFrame& f) { return f.recording_formants_hz[i]; });
  }
  for (std::size_t i = 0; i < inversion::fitted_formant_count; ++i) {
    column(formant_column("copy_F", i), [i](const CopyFrame& f) { return f.copy_formants_hz[i]; });
  }
  for (std::size_t j = 0; j < analysis::parameter_names.size(); ++j) {
    column(std::string(analysis::parameter_names[j]),
           [j](const CopyFrame& f) { return f.parameters[j]; });
  }
  column("constriction_cm", [](const CopyFrame& f) { return f.constriction_cm; });
  column("TAg0_cm2", [](const CopyFrame& f) { return f.slow_area_cm2; });
  column("TAgP_cm2", [](const CopyFrame& f) { return f.pulse_area_cm2; });
  return columns;
}

std::string frame_table_csv(const CopyResult& copy) {
  const std::vector<FrameColumn> columns = frame_columns(copy);
  std::string table = columns.front().name + ",label";
  for (std::size_t c = 1; c < columns.size(); ++c) table.append(",").append(columns[c].name);
  table += '\n';
  for (std::size_t k = 0; k < copy.frames.size(); ++k) {
    std::string line = write_decimal(columns.front().values[k]) + "," +
                       recording::label_name(copy.frames[k].label);
    for (std::size_t c = 1; c < columns.size(); ++c) append_field(line, columns[c].values[k]);
    table += line + '\n';
  }
  return table;
}

std::string labels_textgrid(const CopyResult& copy) {
  // Frame k covers [k, k + 1) x 10 ms; its ends as k / 100 s, which a
  // TextGrid shows as short decimals.
  const double frames_per_second = std::round(1.0 / recording::frame_step_s);
  utterance::IntervalTier tier{std::string(label_tier_name), {}};
  for (std::size_t k = 0; k < copy.frames.size(); ++k) {
    const double start = static_cast<double>(k) / frames_per_second;
    const double end =
        k + 1 == copy.frames.size()
            ? copy.duration_s
            : std::min(static_cast<double>(k + 1) / frames_per_second, copy.duration_s);
    const std::string label = recording::label_name(copy.frames[k].label);
    if (!tier.intervals.empty() && tier.intervals.back().text == label) {
      tier.intervals.back().end_s = end;
    } else {
      tier.intervals.push_back({start, end, label});
    }
  }
  return utterance::write_textgrid({0.0, copy.duration_s, {tier}});
}

}  // namespace tractus::copy
