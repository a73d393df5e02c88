// One output sample of the network: three trapezoidal-rule steps of the
// ladder of lungs, glottis, tract, walls and lip radiation, each solved as
// one tridiagonal system, then decimation of the radiated pressure.
#pragma once

#include <span>

#include "synthesis_types.hpp"

namespace tractus::synthesis {

/// Runs the simulation steps of one output sample toward the given targets
/// and returns the output sample.
template <Arithmetic arithmetic = Arithmetic::quick>
double simulation_step(SimulationState& state, float glottal_area,
                       std::span<const TubeSection> target_sections);

}  // namespace tractus::synthesis
