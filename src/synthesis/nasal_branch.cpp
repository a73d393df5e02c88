#include "nasal_branch.hpp"

#include <algorithm>
#include <cmath>

#include "area_update.hpp"
#include "network_elements.hpp"
#include "numeric.hpp"
#include "synthesis_constants.hpp"

namespace tractus::synthesis {

namespace {

// The heat-loss conductance of a nasal section per sqrt(cm^2) cm: the
// analysis' thermal shunt at nasal_loss_frequency_hz, nasal_loss_factor
// times that of a smooth tube.
double heat_conductance_factor() {
  const double rho = air_density;
  const double c = sound_velocity;
  const double pi_squared_twice = 2.0 * static_cast<double>(pi_f) * static_cast<double>(pi_f);
  const double smooth = std::sqrt(static_cast<double>(heat_conduction) * pi_squared_twice /
                                  (static_cast<double>(specific_heat) * rho)) *
                        (static_cast<double>(adiabatic_constant) - 1.0) / (c * c * rho);
  return static_cast<double>(nasal_loss_factor) * smooth * std::sqrt(nasal_loss_frequency_hz);
}

void compute_heat_conductances(NasalBranch& nasal) {
  static const double factor = heat_conductance_factor();
  for (std::size_t i = 0; i < nasal.sections.size(); ++i) {
    const TubeSection& s = nasal.sections[i];
    nasal.heat_conductance[i] = factor * std::sqrt(static_cast<double>(s.area)) * s.length;
  }
}

}  // namespace

bool port_opens(const MatrixView& velum) {
  for (std::size_t j = 0; j < velum.columns; ++j) {
    if (velum.at(1, j) > 0.0) return true;
  }
  return false;
}

void init_nasal_branch(SimulationState& state, std::span<const TubeSection> nostrils_first,
                       float port_area) {
  NasalBranch& nasal = state.nasal;
  nasal.on = true;
  nasal.coupling = nasal_coupling_sections(state.section_count);
  nasal.sections.assign(nostrils_first.rbegin(), nostrils_first.rend());
  for (TubeSection& section : nasal.sections) {
    section = {floor_section_value(section.area), floor_section_value(section.length)};
  }
  nasal.sections.front().area = floor_section_value(port_area);
  nasal.records.assign(nasal.sections.size() + 1, ElementRecord{});
  nasal.heat_conductance.assign(nasal.sections.size(), 0.0);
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
  nasal.oral_flow_share = 1.0;
  nasal.resistance_behind = 0;
  nasal.narrowest = 0;
  nasal.kinetic_resistance = 0.0;
  // The junction node and the split of the series branch it sits in.
  state.system_rows.resize(state.system_rows.size() + 2, SystemRow{});
}

std::size_t nasal_narrowest_section(const NasalBranch& nasal) {
  const auto narrower = [](const TubeSection& a, const TubeSection& b) { return a.area < b.area; };
  const auto narrowest = std::min_element(nasal.sections.begin(), nasal.sections.end(), narrower);
  return static_cast<std::size_t>(narrowest - nasal.sections.begin());
}

void release_nasal_branch(NasalBranch& nasal) {
  nasal.on = false;
  nasal.sections.clear();
  nasal.records.clear();
  nasal.heat_conductance.clear();
  nasal.rows.clear();
}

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
  if (area != port.area) nasal.elements_current = false;
  port.area = area;
  if (nasal.elements_current) return;
  compute_elements<arithmetic>(ChainKind::tract, coefficients, nasal.sections, nasal.records);
  compute_heat_conductances(nasal);
  nasal.elements_current = true;
}

template void advance_nasal_port<Arithmetic::quick>(NasalBranch&, const DerivedCoefficients&);
template void advance_nasal_port<Arithmetic::plain>(NasalBranch&, const DerivedCoefficients&);

}  // namespace tractus::synthesis
