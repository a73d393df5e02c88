/*
 * Sets up the nasal side chain and moves its port, the front section, by a fixed increment per
 * simulation step. Initialisation leaves that increment at 0, so the port rests until one is
 * computed from the stored target. Element values are cached behind a flag, and the chain is
 * recomputed only after the port area changes or the branch is set up.
 */
#include "nasal_branch.hpp"

#include <algorithm>
#include <cmath>

#include "area_update.hpp"
#include "network_elements.hpp"
#include "numeric.hpp"

namespace tractus::synthesis {

bool port_opens(const MatrixView& velum) {
  for (std::size_t j = 0; j < velum.columns; ++j) {
    if (velum.at(1, j) > 0.0) return true;
  }
  return false;
}

// The list must not be empty. The tract rows grow from their present size, so repeating this
// without a fresh init_simulation would add two more.
void init_nasal_branch(SimulationState& state, std::span<const TubeSection> nostrils_first,
                       float port_area) {
  NasalBranch& nasal = state.nasal;
  nasal.on = true;
  nasal.coupling = nasal_coupling_sections(state.section_count);
  nasal.sections.assign(nostrils_first.rbegin(), nostrils_first.rend());
  for (TubeSection& section : nasal.sections) {
    section = {floor_section_value(section.area), floor_section_value(section.length)};
  }
  // Replaces only the area; the port keeps its listed length.
  nasal.sections.front().area = floor_section_value(port_area);
  // One record per junction, so three sections need four records and eight rows.
  nasal.records.assign(nasal.sections.size() + 1, ElementRecord{});
  nasal.rows.assign(2 * nasal.sections.size() + 2, SystemRow{});
  nasal.port_target = port_area;
  nasal.port_increment = 0.0f;
  nasal.elements_current = false;
  nasal.front_history = 0.0;
  nasal.back_history = 0.0;
  const double nostril_area = nasal.sections.back().area;
  nasal.radiation_conductance = nostril_area * state.coefficients.radiation_conductance_factor;
  nasal.radiation_inductance_term =
      std::sqrt(nostril_area) * state.coefficients.radiation_inductance_factor;
  nasal.radiation_history = 0.0;
  nasal.previous_flow = 0.0;
  // The junction node and the split of the series branch it sits in.
  state.system_rows.resize(state.system_rows.size() + 2, SystemRow{});
}

void release_nasal_branch(NasalBranch& nasal) {
  nasal.on = false;
  nasal.sections.clear();
  nasal.records.clear();
  nasal.rows.clear();
}

// Starts from the present area: 0.2 to 0.5 in 60 steps gives 0.005 per step. The steps must not be
// 0.
void compute_port_increment(NasalBranch& nasal, std::int32_t steps) {
  nasal.port_increment = to_float32(
      (static_cast<double>(floor_section_value(nasal.port_target)) - nasal.sections.front().area) /
      static_cast<double>(static_cast<float>(steps)));
}

template <Arithmetic arithmetic>
void advance_nasal_port(NasalBranch& nasal, const DerivedCoefficients& coefficients) {
  TubeSection& port = nasal.sections.front();
  const float area =
      floor_section_value(to_float32(static_cast<double>(nasal.port_increment) + port.area));
  // Only clears the flag, so a new chain is still computed when its port rests.
  if (area != port.area) nasal.elements_current = false;
  port.area = area;
  if (nasal.elements_current) return;
  compute_elements<arithmetic>(ChainKind::tract, coefficients, nasal.sections, nasal.records);
  nasal.elements_current = true;
}

// The template body is visible only here, so each arithmetic used elsewhere needs its
// instantiation.
template void advance_nasal_port<Arithmetic::quick>(NasalBranch&, const DerivedCoefficients&);
template void advance_nasal_port<Arithmetic::plain>(NasalBranch&, const DerivedCoefficients&);

}  // namespace tractus::synthesis
