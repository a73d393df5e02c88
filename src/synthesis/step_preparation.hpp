// Everything of one simulation step that the solution of the step before
// does not enter, in two parts, so that a step can run them in the shadow
// of the solution of the step before.
#pragma once

#include <span>

#include "area_update.hpp"
#include "flow_resistances.hpp"
#include "network_elements.hpp"
#include "noise_source.hpp"
#include "synthesis_types.hpp"

namespace tractus::synthesis {

/// First the glottis and the sections move, the glottis elements follow,
/// and the noise generators step: once the glottis rows of the step before
/// are filled, that step reads none of it.
template <Arithmetic arithmetic>
NoiseDraw move_sources(SimulationState& state) {
  advance_glottis(state);
  advance_sections(state);
  compute_elements<arithmetic>(ChainKind::glottal, state.coefficients, std::span(&state.glottis, 1),
                               state.glottis_elements);
  return draw_noise(state);
}

/// Then the tract elements, the flow resistances and the noise sources,
/// which the sweep of the step before reads.
template <Arithmetic arithmetic>
void follow_sources(SimulationState& state, NoiseDraw noise) {
  update_tract_elements<arithmetic>(state);
  const double flow = set_flow_resistances(state);
  place_noise_sources<arithmetic>(state, flow, noise);
}

}  // namespace tractus::synthesis
