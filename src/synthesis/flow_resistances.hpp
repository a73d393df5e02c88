// The kinetic (flow-dependent) resistances of the network: the quasi-static
// flow through the glottis and the narrowest passage, and the resistance of
// that flow at each constriction it passes.
#pragma once

#include "synthesis_types.hpp"

namespace tractus::synthesis {

/// Sets the kinetic resistances of the glottis and the constriction (with
/// the nasal branch on, of the constrictions behind and in front of the
/// junction and of the nose) from the quasi-static flow, which it returns
/// (cm^3/s).
double set_flow_resistances(SimulationState& state);

}  // namespace tractus::synthesis
