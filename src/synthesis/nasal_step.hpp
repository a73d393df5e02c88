// The simulation step of a network with the nasal branch: the branch is
// eliminated onto its junction node, the tract solved as a chain with that
// node, the branch from the node's pressure; the nostrils' sound adds to
// the lips'.
#pragma once

#include <span>

#include "synthesis_types.hpp"

namespace tractus::synthesis {

/// simulation_step for a state whose nasal branch is on.
template <Arithmetic arithmetic = Arithmetic::quick>
double nasal_simulation_step(SimulationState& state, float glottal_area,
                             std::span<const TubeSection> target_sections);

}  // namespace tractus::synthesis
