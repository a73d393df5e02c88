// What the front ends make of a copy besides its score: the rate it is
// spoken at, its frame table and the TextGrid of its frame labels.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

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

}  // namespace

int copy_rate_hz(int recording_rate_hz) {
  int chosen = synthesis::offered_rates_hz.front();
  for (const int rate : synthesis::offered_rates_hz) {
    if (std::abs(rate - recording_rate_hz) <= std::abs(chosen - recording_rate_hz)) chosen = rate;
  }
  return chosen;
}

std::string frame_table_csv(const CopyResult& copy) {
  std::string table = "time_s,label,f0_hz,intensity_db,noise_centroid_hz";
  for (int i = 1; i <= recording::tracked_formant_count; ++i) {
    table.append(",F").append(std::to_string(i)).append("_hz");
  }
  for (int i = 1; i <= inversion::fitted_formant_count; ++i) {
    table.append(",copy_F").append(std::to_string(i)).append("_hz");
  }
  for (const std::string_view name : analysis::parameter_names) table.append(",").append(name);
  table += ",constriction_cm,TAg0_cm2,TAgP_cm2\n";
  for (const CopyFrame& frame : copy.frames) {
    std::string line = write_decimal(frame.time_s) + "," + recording::label_name(frame.label);
    append_field(line, frame.f0_hz);
    append_field(line, frame.intensity_db);
    append_field(line, frame.noise_centroid_hz);
    for (const double formant : frame.recording_formants_hz) append_field(line, formant);
    for (const double formant : frame.copy_formants_hz) append_field(line, formant);
    for (const double parameter : frame.parameters) append_field(line, parameter);
    append_field(line, frame.constriction_cm);
    append_field(line, frame.slow_area_cm2);
    append_field(line, frame.pulse_area_cm2);
    table += line + '\n';
  }
  return table;
}

std::string labels_textgrid(const CopyResult& copy) {
  // Frame k covers [k, k + 1) x 10 ms; its ends as k / 100 s, which a
  // TextGrid shows as short decimals.
  const double frames_per_second = std::round(1.0 / recording::frame_step_s);
  utterance::TextGridTier tier{std::string(label_tier_name), {}};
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
  return utterance::write_textgrid({tier}, 0.0, copy.duration_s);
}

}  // namespace tractus::copy
