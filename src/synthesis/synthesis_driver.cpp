/*
 * Turns the input matrices into breakpoint tracks and steps the network once per output sample
 * until the glottal tracks end. A call is checked first, then run_synthesis takes a snapshot of
 * the lasting noise state and hands over to the sample loop, which forms the glottal area and the
 * section targets of each sample before stepping. The simulation state and the target sections
 * belong to the synthesiser and are reused from call to call. On success the noise state stays
 * advanced; on an exception it is rolled back.
 */
#include "synthesis_driver.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "control_tracks.hpp"
#include "glottal_source.hpp"
#include "messages.hpp"
#include "nasal_branch.hpp"
#include "network_solution.hpp"
#include "numeric.hpp"
#include "simulation_state.hpp"
#include "synthesis_constants.hpp"

namespace tractus::synthesis {
// Row 0 of the matrix holds the times, row 1 the values and row 2 the transition kinds. The
// evaluation fields keep their defaults, so the track starts at its first breakpoint.
ControlTrack copy_control_track(const MatrixView& track, int rate_hz) {
  ControlTrack copy;
  copy.samples_per_ms = samples_per_ms_at(rate_hz);
  copy.count = static_cast<std::int32_t>(track.columns);
  copy.times.resize(track.columns);
  copy.values.resize(track.columns);
  copy.kinds.resize(track.columns);
  for (std::size_t j = 0; j < track.columns; ++j) {
    copy.times[j] = to_float32(track.at(0, j));
    copy.values[j] = to_float32(track.at(1, j));
    copy.kinds[j] = truncate_in_range(track.at(2, j));
  }
  return copy;
}

AreaTrack copy_area_track(const SynthesisInput& input, std::int32_t section_count) {
  const MatrixView& timing = input.TAF1;
  const auto sections = static_cast<std::size_t>(section_count);
  AreaTrack copy;
  copy.section_count = section_count;
  copy.section_length = to_float32(input.dx.data[0]);
  copy.samples_per_ms = samples_per_ms_at(input.rate_hz);
  copy.count = static_cast<std::int32_t>(timing.columns);
  copy.times.resize(timing.columns);
  copy.kinds.resize(timing.columns);
  copy.offsets.resize(timing.columns);
  copy.columns.resize(timing.columns);
  for (std::size_t j = 0; j < timing.columns; ++j) {
    copy.times[j] = to_float32(timing.at(0, j));
    copy.kinds[j] = truncate_in_range(timing.at(1, j));
    copy.offsets[j] = truncate_in_range(timing.at(2, j));
    copy.columns[j].resize(sections);
    for (std::size_t i = 0; i < sections; ++i) {
      // The areas lie column after column, one column per breakpoint: with 40 sections, section 3
      // of column 2 is element 2 * 40 + 3 = 83.
      copy.columns[j][i] = to_float32(input.TAF2.data[j * sections + i]);
    }
  }
  return copy;
}

std::size_t signal_length(const SynthesisInput& input) {
  // The loop ends at the sample of the later glottal track's last
  // breakpoint; a track without columns ends at sample 0.
  const double per_ms = samples_per_ms_at(input.rate_hz);
  const auto last_sample = [per_ms](const MatrixView& track) -> std::size_t {
    if (track.columns == 0) return 0;
    return static_cast<std::size_t>(
        sample_of_time(to_float32(track.at(0, track.columns - 1)), per_ms));
  };
  // One is added because sample 0 counts too. At 10000 Hz, tracks ending at 50 ms and 80 ms give
  // samples 500 and 800, hence a length of 801.
  return std::max(last_sample(input.TAg0), last_sample(input.TAgP)) + 1;
}

namespace {

// The error of a network that diverged at output sample k.
[[noreturn]] void throw_instability(std::uint32_t k, int rate_hz) {
  std::array<char, 128> text{};
  // The message gives the time in milliseconds, not the sample: k = 250 at 10000 Hz becomes 25 ms.
  // A longer text is cut to fit the buffer.
  std::snprintf(text.data(), text.size(), messages::unstable_format,
                static_cast<double>(k) / samples_per_ms_at(rate_hz));
  throw SynthesisError(text.data());
}

// The sample loop of run_synthesis.
template <Arithmetic arithmetic>
std::vector<float> sample_loop(const SynthesisInput& input, SimulationState& simulation,
                               std::vector<TubeSection>& target_sections,
                               const ProgressCallback& progress) {
  const std::int32_t sections = truncate_in_range(input.nss.data[0]);
  const int rate = input.rate_hz;
  GlottalSource glottal;
  glottal.slow_area = copy_control_track(input.TAg0, rate);
  glottal.pulse_amplitude = copy_control_track(input.TAgP, rate);
  glottal.f0 = copy_control_track(input.TF0, rate);
  glottal.rate_hz = rate;
  glottal.smoothing = glottal_smoothing_at(rate);
  const std::size_t report_interval = progress_interval_at(rate);
  // A port that never opens leaves the network without a nasal branch.
  const bool nasal = port_opens(input.velum);
  ControlTrack velum = nasal ? copy_control_track(input.velum, rate) : ControlTrack{};
  AreaTrack area_track = copy_area_track(input, sections);
  simulation.turbulence = input.turbulence;

  SynthesisProgress report;
  report.total_samples = signal_length(input);
  report.rate_hz = rate;
  std::vector<float> signal;
  signal.reserve(report.total_samples);

  // The loop has no bound of its own; it ends when the glottal tracks do, or by an exception.
  for (std::uint32_t k = 0;; ++k) {
    const float glottal_area = glottal_area_step(k, glottal);
    // This fills the targets and so must run before set-up at sample 0, which loads the sections
    // from them. Set-up does not touch the noise offset, so one assigned here survives it.
    if (const auto offset = area_track_step(k, area_track, target_sections)) {
      simulation.noise_offset = *offset;
    }
    const float port_area = nasal ? control_track_value(k, velum) : 0.0f;
    if (k == 0) {
      init_simulation(simulation, sections, glottal_area, target_sections, rate);
      // Has to follow init_simulation, which releases the nasal branch.
      if (nasal) init_nasal_branch(simulation, input.nasal_sections, port_area);
    }
    if (nasal) simulation.nasal.port_target = port_area;
    const float sample =
        to_float32(simulation_step<arithmetic>(simulation, glottal_area, target_sections));
    // Once the network diverges every later sample is lost as well.
    if (!std::isfinite(sample)) throw_instability(k, rate);
    signal.push_back(sample);
    // Tested after the sample is stored, so the sample of the last breakpoint is part of the
    // signal and even empty tracks yield one sample. Leaving before the interval report also keeps
    // the final sample from being reported twice.
    if (glottal_tracks_ended(glottal)) break;
    if (progress && signal.size() % report_interval == 0) {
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

}  // namespace

template <Arithmetic arithmetic>
std::vector<float> run_synthesis(const SynthesisInput& input, SimulationState& simulation,
                                 std::vector<TubeSection>& target_sections,
                                 const ProgressCallback& progress) {
  // Taken before the loop starts, since the first area column may already change the noise offset
  // and the warm-up in set-up advances the generators and the random sequence.
  const LastingState before = save_lasting_state(simulation);
  try {
    // An exception thrown by the progress callback passes through the handler below as well, so a
    // caller that aborts this way also gets the noise state rolled back.
    return sample_loop<arithmetic>(input, simulation, target_sections, progress);
  } catch (...) {
    restore_lasting_state(simulation, before);
    release_simulation(simulation);
    target_sections.clear();
    throw;
  }
}

// The template body is visible only in this source file, so both forms have to be instantiated
// here for other callers to link.
template std::vector<float> run_synthesis<Arithmetic::quick>(const SynthesisInput&,
                                                             SimulationState&,
                                                             std::vector<TubeSection>&,
                                                             const ProgressCallback&);
template std::vector<float> run_synthesis<Arithmetic::plain>(const SynthesisInput&,
                                                             SimulationState&,
                                                             std::vector<TubeSection>&,
                                                             const ProgressCallback&);

// Outlives the single call, which lets the noise sequence continue and the vectors keep their
// storage.
struct Synthesiser::State {
  SimulationState simulation;
  std::vector<TubeSection> target_sections;
};

Synthesiser::Synthesiser() : state_(std::make_unique<State>()) {}
// Defaulted here rather than in the class, because destroying the unique_ptr requires the complete
// State.
Synthesiser::~Synthesiser() = default;
Synthesiser::Synthesiser(Synthesiser&&) noexcept = default;
Synthesiser& Synthesiser::operator=(Synthesiser&&) noexcept = default;

std::vector<float> Synthesiser::synthesise(const SynthesisInput& input) {
  return synthesise(input, ProgressCallback{});
}

std::vector<float> Synthesiser::synthesise(const SynthesisInput& input,
                                           const ProgressCallback& progress) {
  const CallCheck check = check_input(input);
  // Thrown before the state is touched, so a refused call leaves the noise sequence and offset as
  // they were.
  if (!check.passed) throw InputRefused(check);
  // A moved-from synthesiser starts afresh.
  if (!state_) state_ = std::make_unique<State>();
  return run_synthesis(input, state_->simulation, state_->target_sections, progress);
}

std::int32_t Synthesiser::noise_offset() const {
  // Without a state, as after a move, the answer is 1, the offset a fresh state starts with.
  return state_ ? state_->simulation.noise_offset : 1;
}

}  // namespace tractus::synthesis
