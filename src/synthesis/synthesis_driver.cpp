#include "synthesis_driver.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>
#include <string>

#include "control_tracks.hpp"
#include "glottal_source.hpp"
#include "messages.hpp"
#include "network_elements.hpp"
#include "network_solution.hpp"
#include "numeric.hpp"
#include "simulation_state.hpp"

namespace tractus::synthesis {
namespace {

constexpr int input_count = 7;
constexpr std::array<const char*, input_count> input_names{"nss",  "TAg0", "TAgP", "TF0",
                                                           "TAF1", "TAF2", "dx"};
constexpr double int32_limit = 2147483648.0;  // 2^31
// The weight of the previous glottal area in the smoothing, and the double
// nearest to 5/9, which makes the gain at 0 Hz one.
constexpr double smoothing_feedback = 0.8;
constexpr double smoothing_gain = 0.5555555555555556;

CallCheck refuse(std::string reason) {
  return CallCheck::fail(std::string(messages::argument_error), std::move(reason));
}

std::string column_label(const char* name, std::size_t column) {
  return std::string(name) + " column " + std::to_string(column + 1);
}

// True when trunc(value) is a signed 32-bit integer.
bool truncates_to_int32(double value) {
  return std::isfinite(value) && value > -int32_limit - 1.0 && value < int32_limit;
}

// A breakpoint time must be a number of milliseconds whose sample index is a
// signed 32-bit integer; on success `sample` holds that index.
CallCheck check_time(double time_ms, const char* name, std::size_t column, std::int64_t& sample) {
  if (!std::isfinite(time_ms) || time_ms < 0.0) {
    return refuse(column_label(name, column) + std::string(reasons::bad_time));
  }
  // Far beyond the last index; keeps the single-precision copy finite.
  constexpr double latest_time_ms = int32_limit / 10.0 + 1.0;
  const double position =
      time_ms < latest_time_ms ? sample_position(to_float32(time_ms)) : 2.0 * int32_limit;
  if (!(position < int32_limit)) {
    return refuse(column_label(name, column) + std::string(reasons::time_too_late));
  }
  sample = truncate_to_int(position);
  return CallCheck::pass();
}

// Times (row 0) and kinds (row `kind_row`) of one track: times on strictly
// increasing samples, kinds truncatable.
CallCheck check_track(const MatrixView& track, const char* name, std::size_t kind_row) {
  std::int64_t previous_sample = -1;
  for (std::size_t j = 0; j < track.columns; ++j) {
    std::int64_t sample = 0;
    CallCheck time = check_time(track.at(0, j), name, j, sample);
    if (!time.passed) return time;
    if (sample <= previous_sample) {
      return refuse(column_label(name, j) + std::string(reasons::not_increasing));
    }
    previous_sample = sample;
    if (!truncates_to_int32(track.at(kind_row, j))) {
      return refuse(column_label(name, j) + std::string(reasons::bad_kind));
    }
  }
  return CallCheck::pass();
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

  const double nss = input.nss.data[0];
  if (!(nss >= 1.0 && nss < max_sections + 1.0)) return refuse(std::string(reasons::nss_range));
  const auto sections = static_cast<std::size_t>(truncate_to_int(nss));
  if (input.TAF1.columns == 0) return refuse(std::string(reasons::no_area_function));
  if (input.TAF2.size() / sections < input.TAF1.columns) {
    return refuse(std::string(reasons::short_area_functions));
  }
  if (input.dx.size() == 0) return refuse(std::string(reasons::dx_empty));

  for (std::size_t i = 1; i <= 3; ++i) {
    CallCheck track = check_track(*matrices[i], input_names[i], 2);
    if (!track.passed) return track;
  }
  CallCheck area = check_track(input.TAF1, "TAF1", 1);
  if (!area.passed) return area;
  for (std::size_t j = 0; j < input.TAF1.columns; ++j) {
    if (!truncates_to_int32(input.TAF1.at(2, j))) {
      return refuse(column_label("TAF1", j) + std::string(reasons::bad_noise_offset));
    }
  }
  return CallCheck::pass();
}

ControlTrack copy_control_track(const MatrixView& track) {
  ControlTrack copy;
  copy.count = static_cast<std::int32_t>(track.columns);
  copy.times.resize(track.columns);
  copy.values.resize(track.columns);
  copy.kinds.resize(track.columns);
  for (std::size_t j = 0; j < track.columns; ++j) {
    copy.times[j] = to_float32(track.at(0, j));
    copy.values[j] = to_float32(track.at(1, j));
    copy.kinds[j] = truncate_to_int(track.at(2, j));
  }
  return copy;
}

AreaTrack copy_area_track(const SynthesisInput& input, std::int32_t section_count) {
  const MatrixView& timing = input.TAF1;
  const auto sections = static_cast<std::size_t>(section_count);
  AreaTrack copy;
  copy.section_count = section_count;
  copy.section_length = to_float32(input.dx.data[0]);
  copy.count = static_cast<std::int32_t>(timing.columns);
  copy.times.resize(timing.columns);
  copy.kinds.resize(timing.columns);
  copy.offsets.resize(timing.columns);
  copy.columns.resize(timing.columns);
  for (std::size_t j = 0; j < timing.columns; ++j) {
    copy.times[j] = to_float32(timing.at(0, j));
    copy.kinds[j] = truncate_to_int(timing.at(1, j));
    copy.offsets[j] = truncate_to_int(timing.at(2, j));
    copy.columns[j].resize(sections);
    for (std::size_t i = 0; i < sections; ++i) {
      copy.columns[j][i] = to_float32(input.TAF2.data[j * sections + i]);
    }
  }
  return copy;
}

void pulse_schedule(std::uint32_t k, float f0, const ControlTrack& f0_track,
                    std::int32_t& next_pulse, std::int32_t& pending_period) {
  if (f0_track.segment_kind == 0) next_pulse = f0_track.segment_end;
  if (static_cast<std::int64_t>(next_pulse) != static_cast<std::int64_t>(k)) return;
  std::int32_t period = 0;
  if (f0 > 0.0f) {
    const double samples = static_cast<double>(output_rate) / f0 + 0.5;
    // A period or a pulse time beyond 32 bits starts no pulse.
    if (samples < int32_limit &&
        static_cast<std::int64_t>(next_pulse) + truncate_to_int(samples) < int32_limit) {
      period = truncate_to_int(samples);
    }
  }
  next_pulse += period;
  pending_period = period;
}

float smooth_glottal_area(float pulse, float slow_area, float previous_area) {
  return to_float32(
      ((static_cast<double>(pulse) + slow_area) + previous_area * smoothing_feedback) *
      smoothing_gain);
}

std::size_t signal_length(const SynthesisInput& input) {
  // The loop ends at the sample of the later glottal track's last
  // breakpoint; a track without columns ends at sample 0.
  const auto last_sample = [](const MatrixView& track) -> std::size_t {
    if (track.columns == 0) return 0;
    return static_cast<std::size_t>(sample_of_time(to_float32(track.at(0, track.columns - 1))));
  };
  return std::max(last_sample(input.TAg0), last_sample(input.TAgP)) + 1;
}

template <Arithmetic arithmetic>
std::vector<float> run_synthesis(const SynthesisInput& input, SimulationState& simulation,
                                 std::vector<TubeSection>& target_sections,
                                 const ProgressCallback& progress) {
  const std::int32_t sections = truncate_to_int(input.nss.data[0]);
  ControlTrack slow_area_track = copy_control_track(input.TAg0);
  ControlTrack pulse_amplitude_track = copy_control_track(input.TAgP);
  ControlTrack f0_track = copy_control_track(input.TF0);
  AreaTrack area_track = copy_area_track(input, sections);

  std::vector<float> signal;
  signal.reserve(signal_growth);
  GlottalPulse pulse;  // idle at the start of every call
  std::int32_t next_pulse = 0;
  std::int32_t pending_period = 0;
  float glottal_area = 0.0f;
  SynthesisProgress report;
  if (progress) report.total_samples = signal_length(input);

  for (std::uint32_t k = 0;; ++k) {
    const float slow_area = control_track_value(k, slow_area_track);
    const float amplitude = control_track_value(k, pulse_amplitude_track);
    const float f0 = control_track_value(k, f0_track);
    pulse_schedule(k, f0, f0_track, next_pulse, pending_period);
    const float pulse_area = glottal_pulse(pulse, amplitude, pending_period);
    glottal_area = smooth_glottal_area(pulse_area, slow_area, glottal_area);
    area_track_step(k, area_track, target_sections, simulation.noise_offset);
    if (k == 0) init_simulation(simulation, sections, glottal_area, target_sections);
    const float sample =
        to_float32(simulation_step<arithmetic>(simulation, glottal_area, target_sections));
    if (signal.size() == signal.capacity()) signal.reserve(signal.capacity() + signal_growth);
    signal.push_back(sample);
    if (slow_area_track.end_flag != 0 && pulse_amplitude_track.end_flag != 0) break;
    if (progress && signal.size() % progress_interval == 0) {
      report.samples_done = signal.size();
      progress(report);
    }
  }
  if (progress) {
    report.samples_done = signal.size();
    progress(report);
  }
  release_simulation(simulation);
  target_sections.clear();
  return signal;
}

template std::vector<float> run_synthesis<Arithmetic::quick>(const SynthesisInput&,
                                                             SimulationState&,
                                                             std::vector<TubeSection>&,
                                                             const ProgressCallback&);
template std::vector<float> run_synthesis<Arithmetic::plain>(const SynthesisInput&,
                                                             SimulationState&,
                                                             std::vector<TubeSection>&,
                                                             const ProgressCallback&);

struct Synthesiser::State {
  SimulationState simulation;
  std::vector<TubeSection> target_sections;
};

Synthesiser::Synthesiser() : state_(std::make_unique<State>()) {}
Synthesiser::~Synthesiser() = default;
Synthesiser::Synthesiser(Synthesiser&&) noexcept = default;
Synthesiser& Synthesiser::operator=(Synthesiser&&) noexcept = default;

std::vector<float> Synthesiser::synthesise(const SynthesisInput& input) {
  return synthesise(input, ProgressCallback{});
}

std::vector<float> Synthesiser::synthesise(const SynthesisInput& input,
                                           const ProgressCallback& progress) {
  const CallCheck check = check_input(input);
  if (!check.passed) throw std::invalid_argument(check.reason);
  // A moved-from synthesiser starts afresh.
  if (!state_) state_ = std::make_unique<State>();
  return run_synthesis(input, state_->simulation, state_->target_sections, progress);
}

std::int32_t Synthesiser::noise_offset() const {
  return state_ ? state_->simulation.noise_offset : 1;
}

}  // namespace tractus::synthesis
