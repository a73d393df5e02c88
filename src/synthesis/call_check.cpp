// The checks of a synthesis call: the shapes of the arguments, then their
// values. Each returns the reason of a refusal; the callers turn it into
// their own error.
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "control_tracks.hpp"
#include "messages.hpp"
#include "numeric.hpp"
#include "synthesis_constants.hpp"
#include "tractus/synthesis.hpp"

namespace tractus::synthesis {
namespace {

constexpr int input_count = 7;
// The nasal branch's inputs: the velum track and the nasal sections.
constexpr const char* velum_name = "velum";
constexpr std::array<const char*, input_count> input_names{"nss",  "TAg0", "TAgP", "TF0",
                                                           "TAF1", "TAF2", "dx"};

CallCheck refuse(std::string reason) {
  return CallCheck::fail(std::string(messages::argument_error), std::move(reason));
}

std::string column_label(const char* name, std::size_t column) {
  return std::string(name) + " column " + std::to_string(column + 1);
}

// A refusal of column `column` (from 0) of the input `name`, which it
// names as fields too.
CallCheck refuse_at(const char* name, std::size_t column, const std::string& problem) {
  CallCheck check = refuse(column_label(name, column) + problem);
  check.matrix = name;
  check.column = column + 1;
  return check;
}

// True when trunc(value) is a signed 32-bit integer.
bool truncates_to_int32(double value) {
  return std::isfinite(value) && value > -int32_limit - 1.0 && value < int32_limit;
}

// A breakpoint time must be a number of milliseconds whose sample index is a
// signed 32-bit integer; on success `sample` holds that index.
CallCheck check_time(double time_ms, const char* name, std::size_t column, double per_ms,
                     std::int64_t& sample) {
  if (!std::isfinite(time_ms) || time_ms < 0.0) {
    return refuse_at(name, column, std::string(reasons::bad_time));
  }
  // Far beyond the last index; keeps the single-precision copy finite.
  const double latest_time_ms = int32_limit / per_ms + 1.0;
  const double position =
      time_ms < latest_time_ms ? sample_position(to_float32(time_ms), per_ms) : 2.0 * int32_limit;
  if (!(position < int32_limit)) {
    return refuse_at(name, column, std::string(reasons::time_too_late));
  }
  sample = truncate_in_range(position);
  return CallCheck::pass();
}

// Times (row 0) and kinds (row `kind_row`) of one track: times on strictly
// increasing samples, kinds truncatable.
CallCheck check_track(const MatrixView& track, const char* name, std::size_t kind_row,
                      double per_ms) {
  std::int64_t previous_sample = -1;
  for (std::size_t j = 0; j < track.columns; ++j) {
    std::int64_t sample = 0;
    CallCheck time = check_time(track.at(0, j), name, j, per_ms, sample);
    if (!time.passed) return time;
    if (sample <= previous_sample) {
      return refuse_at(name, j, std::string(reasons::not_increasing));
    }
    previous_sample = sample;
    if (!truncates_to_int32(track.at(kind_row, j))) {
      return refuse_at(name, j, std::string(reasons::bad_kind));
    }
  }
  return CallCheck::pass();
}

// The velum track: breakpoints as the other tracks have them, port areas
// finite and at least 0; when it opens the port, nasal sections to open onto
// and a tract that has a place for the junction.
CallCheck check_nasal_branch(const SynthesisInput& input, std::size_t sections, double per_ms) {
  const MatrixView& velum = input.velum;
  if (velum.columns == 0) return CallCheck::pass();
  if (velum.rows != 3) return refuse(velum_name + std::string(reasons::track_rows));
  if (velum.data == nullptr) return refuse(velum_name + std::string(reasons::missing_data));
  CallCheck track = check_track(velum, velum_name, 2, per_ms);
  if (!track.passed) return track;
  bool opens = false;
  for (std::size_t j = 0; j < velum.columns; ++j) {
    const double area = velum.at(1, j);
    if (!std::isfinite(area) || area < 0.0) {
      return refuse_at(velum_name, j, std::string(reasons::bad_port_area));
    }
    opens = opens || area > 0.0;
  }
  if (!opens) return CallCheck::pass();
  if (sections < 2) return refuse(std::string(reasons::nasal_needs_two_sections));
  const std::span<const TubeSection> nasal = input.nasal_sections;
  if (nasal.empty()) return refuse(std::string(reasons::no_nasal_sections));
  if (nasal.size() > static_cast<std::size_t>(max_sections)) {
    return refuse(std::string(reasons::too_many_nasal_sections));
  }
  for (std::size_t i = 0; i < nasal.size(); ++i) {
    const TubeSection& section = nasal[i];
    if (!(std::isfinite(section.area) && section.area > 0.0f && std::isfinite(section.length) &&
          section.length > 0.0f)) {
      return refuse("nasal section " + std::to_string(i + 1) +
                    std::string(reasons::bad_nasal_section));
    }
  }
  return CallCheck::pass();
}

// A count in scientific notation with one decimal and a bare exponent:
// 2098800001 -> "2.1e9".
std::string short_scientific(double count) {
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%.1e", count);
  const std::string digits(text.data());
  const std::size_t exponent = digits.find('e');
  return digits.substr(0, exponent) + "e" + std::to_string(std::stoi(digits.substr(exponent + 1)));
}

// A signal of more than one hour is refused before anything is
// allocated for it; the reason tells how long and how large it would be.
CallCheck check_signal_length(const SynthesisInput& input) {
  const std::size_t samples = signal_length(input);
  if (samples <= max_signal_samples_at(input.rate_hz)) return CallCheck::pass();
  const auto count = static_cast<double>(samples);
  const double hours = count / input.rate_hz / 3600.0;
  const double gigabytes = count * sizeof(float) / 1e9;
  std::array<char, 160> reason{};
  std::snprintf(reason.data(), reason.size(), reasons::signal_too_long_format, hours,
                short_scientific(count).c_str(), gigabytes);
  return refuse(reason.data());
}

// The seven inputs in the order of the call.
std::array<const MatrixView*, input_count> input_matrices(const SynthesisInput& input) {
  return {&input.nss, &input.TAg0, &input.TAgP, &input.TF0, &input.TAF1, &input.TAF2, &input.dx};
}

}  // namespace

CallCheck check_arguments(int nlhs, int nrhs, std::span<const ArgumentShape> inputs) {
  if (nrhs != input_count || nlhs != 1) {
    std::array<char, 64> counts{};
    std::snprintf(counts.data(), counts.size(), messages::usage_counts_format, nlhs, nrhs);
    return CallCheck::fail(
        std::string(messages::argument_error), std::string(reasons::wrong_argument_count),
        std::string(messages::usage_intro) + std::string(messages::usage_syntax) + counts.data());
  }
  if (inputs.size() < input_count) return refuse(std::string(reasons::missing_shapes));
  if (inputs[0].elements() != 1) return refuse(std::string(reasons::nss_not_scalar));
  for (std::size_t i = 1; i <= 4; ++i) {
    if (inputs[i].rows != 3) return refuse(input_names[i] + std::string(reasons::track_rows));
  }
  for (std::size_t i = 0; i < input_count; ++i) {
    if (!inputs[i].real_double) {
      return refuse(input_names[i] + std::string(reasons::not_real_double));
    }
  }
  return CallCheck::pass();
}

CallCheck check_input(const SynthesisInput& input) {
  const auto matrices = input_matrices(input);
  // The shape test again, so that a caller that skipped it is refused too.
  if (input.nss.size() != 1) return refuse(std::string(reasons::nss_not_scalar));
  for (std::size_t i = 1; i <= 4; ++i) {
    if (matrices[i]->rows != 3) {
      return refuse(input_names[i] + std::string(reasons::track_rows));
    }
  }
  for (std::size_t i = 0; i < input_count; ++i) {
    const MatrixView& matrix = *matrices[i];
    if (matrix.size() > 0 && matrix.data == nullptr) {
      return refuse(input_names[i] + std::string(reasons::missing_data));
    }
  }

  if (!rate_offered(input.rate_hz)) {
    std::array<char, 128> reason{};
    std::snprintf(reason.data(), reason.size(), reasons::rate_not_offered_format, input.rate_hz);
    return refuse(reason.data());
  }
  const double per_ms = samples_per_ms_at(input.rate_hz);
  const double nss = input.nss.data[0];
  if (!(nss >= 1.0 && nss < max_sections + 1.0)) return refuse(std::string(reasons::nss_range));
  const auto sections = static_cast<std::size_t>(truncate_in_range(nss));
  if (input.TAF1.columns == 0) return refuse(std::string(reasons::no_area_function));
  if (input.TAF2.size() / sections < input.TAF1.columns) {
    return refuse(std::string(reasons::short_area_functions));
  }
  if (input.dx.size() == 0) return refuse(std::string(reasons::dx_empty));

  for (std::size_t i = 1; i <= 3; ++i) {
    CallCheck track = check_track(*matrices[i], input_names[i], 2, per_ms);
    if (!track.passed) return track;
  }
  CallCheck area = check_track(input.TAF1, "TAF1", 1, per_ms);
  if (!area.passed) return area;
  for (std::size_t j = 0; j < input.TAF1.columns; ++j) {
    if (!truncates_to_int32(input.TAF1.at(2, j))) {
      return refuse_at("TAF1", j, std::string(reasons::bad_noise_offset));
    }
  }
  CallCheck nasal = check_nasal_branch(input, sections, per_ms);
  if (!nasal.passed) return nasal;
  return check_signal_length(input);
}

}  // namespace tractus::synthesis
