// The synthesis call: copies of the inputs into breakpoint tracks, and the
// sample loop that turns the tracks into the glottal area and area function
// of every output sample and steps the network once per sample.
#pragma once

#include <cstdint>
#include <vector>

#include "synthesis_types.hpp"
#include "tractus/synthesis.hpp"

namespace tractus::synthesis {

/// Samples by which the signal grows when it is full (also its first size).
inline constexpr std::size_t signal_growth = 10000;

/// Copies a 3 x N track: times and values in single precision, kinds
/// truncated toward zero.
[[nodiscard]] ControlTrack copy_control_track(const MatrixView& track);

/// Copies TAF1, TAF2 and dx for a tract of `section_count` sections.
[[nodiscard]] AreaTrack copy_area_track(const SynthesisInput& input, std::int32_t section_count);

/// Decides whether a glottal pulse starts at output sample k: while the F0
/// track is in a kind-0 segment the next pulse waits for that segment's end;
/// when the next pulse is due its period, trunc(10000 / f0 + 0.5) samples
/// (0 if f0 is not positive or the period or next pulse time would not fit
/// 32 bits), becomes the pending period and moves the next pulse on.
void pulse_schedule(std::uint32_t k, float f0, const ControlTrack& f0_track,
                    std::int32_t& next_pulse, std::int32_t& pending_period);

/// One-pole smoothing of the glottal area with unity gain at 0 Hz:
/// 5/9 (pulse + slow area) + 4/9 previous.
[[nodiscard]] float smooth_glottal_area(float pulse, float slow_area, float previous_area);

/// Runs one checked call on the given simulation state and returns the
/// signal. `target_sections` is the working storage of the area function.
/// A non-empty `progress` hears after every `progress_interval` samples and
/// at the end.
template <Arithmetic arithmetic = Arithmetic::quick>
std::vector<float> run_synthesis(const SynthesisInput& input, SimulationState& simulation,
                                 std::vector<TubeSection>& target_sections,
                                 const ProgressCallback& progress = {});

}  // namespace tractus::synthesis
