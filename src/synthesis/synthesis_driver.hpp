// The synthesis call: copies of the inputs into breakpoint tracks, and the
// sample loop that takes the glottal area and the area function of every
// output sample from the tracks and steps the network once per sample.
#pragma once

#include <cstdint>
#include <vector>

#include "synthesis_types.hpp"
#include "tractus/synthesis.hpp"

namespace tractus::synthesis {

/// Copies a 3 x N track: times and values in single precision, kinds
/// truncated toward zero; its times count samples of `rate_hz`.
[[nodiscard]] ControlTrack copy_control_track(const MatrixView& track,
                                              int rate_hz = output_rate_hz);

/// Copies TAF1, TAF2 and dx for a tract of `section_count` sections; its
/// times count samples of the input's rate.
[[nodiscard]] AreaTrack copy_area_track(const SynthesisInput& input, std::int32_t section_count);

/// Runs one checked call on the given simulation state and returns the
/// signal. `target_sections` is the working storage of the area function.
/// A non-empty `progress` hears after every `progress_interval_at` samples and
/// at the end. Throws `SynthesisError` at the first sample that is not a
/// finite number; whatever ends the call early, the lasting state is put
/// back as the call found it before the exception goes on.
template <Arithmetic arithmetic = Arithmetic::quick>
std::vector<float> run_synthesis(const SynthesisInput& input, SimulationState& simulation,
                                 std::vector<TubeSection>& target_sections,
                                 const ProgressCallback& progress = {});

}  // namespace tractus::synthesis
