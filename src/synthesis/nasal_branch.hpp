// The nasal branch: the chain of sections from the velopharyngeal port to
// the nostrils, set up for a call whose port opens, with the port moved
// toward each output sample's area and the elements that follow it.
#pragma once

#include <span>

#include "area_update.hpp"
#include "synthesis_types.hpp"

namespace tractus::synthesis {

// port_opens, the rule every caller shares, is declared in tractus/synthesis.hpp.

/// Sets the branch of `state` up for a call: the sections in port-first
/// order (`nostrils_first` as the nasal tract file lists them), the port
/// section at the floored `port_area`, zero histories and solutions, the
/// nostril radiation load, room for two more rows of the tract system for
/// the junction, which lies behind `nasal_coupling_sections` tract
/// sections; the branch is on if the port is open. Call after
/// `init_simulation`.
void init_nasal_branch(SimulationState& state, std::span<const TubeSection> nostrils_first,
                       float port_area);

/// Whether the port is shut: at the floor of a section's area.
[[nodiscard]] inline bool port_shut(const NasalBranch& nasal) {
  return !(nasal.sections.front().area > smallest_section_value);
}

/// Puts the branch, at rest, into the network; the tract keeps its state.
void connect_nasal_branch(SimulationState& state);

/// Takes the branch, whose sound has died away, out of the network; the
/// tract keeps its state.
void disconnect_nasal_branch(SimulationState& state);

/// Once per output sample, after its port target is set: puts the branch
/// into the network (at rest, the tract's state carried over) when the port
/// opens, and takes it out (the tract's state carried back) once the port
/// has been shut for `nasal_decay_ms`, the time in which the branch's sound
/// dies away.
void follow_port(SimulationState& state);

/// The narrowest section of the branch, port included (the first of equal
/// ones, counted from the port).
[[nodiscard]] std::size_t nasal_narrowest_section(const NasalBranch& nasal);

/// Empties the branch (its storage is kept) and turns it off.
void release_nasal_branch(NasalBranch& nasal);

/// Per-step change that brings the port to its floored target in `steps`
/// simulation steps.
void compute_port_increment(NasalBranch& nasal, std::int32_t steps);

/// One step of the port toward its target, then the elements of the chain
/// if the port moved.
template <Arithmetic arithmetic = Arithmetic::quick>
void advance_nasal_port(NasalBranch& nasal, const DerivedCoefficients& coefficients);

}  // namespace tractus::synthesis
