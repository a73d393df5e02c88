// A simulation state at output sample 0 of a uniform tract, for the tests of
// the network's steps.
#pragma once

#include <cstdint>
#include <vector>

#include "simulation_state.hpp"
#include "synthesis_types.hpp"

namespace tractus::synthesis::testing {

/// A state initialised for a uniform tract of `sections` sections of
/// `area` cm^2 and 1 cm, the glottis at `glottal_area` cm^2.
inline SimulationState uniform_state(std::int32_t sections, float area, float glottal_area) {
  SimulationState state;
  init_simulation(state, sections, glottal_area,
                  std::vector<TubeSection>(static_cast<std::size_t>(sections), {area, 1.0f}));
  return state;
}

}  // namespace tractus::synthesis::testing
