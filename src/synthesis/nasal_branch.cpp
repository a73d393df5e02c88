#include "nasal_branch.hpp"

#include <algorithm>
#include <cmath>

#include "area_update.hpp"
#include "network_elements.hpp"
#include "numeric.hpp"
#include "simulation_state.hpp"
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

// The heat-loss conductances of sections [first, last).
void compute_heat_conductances(NasalBranch& nasal, std::size_t first, std::size_t last) {
  static const double factor = heat_conductance_factor();
  for (std::size_t i = first; i < last; ++i) {
    const TubeSection& s = nasal.sections[i];
    nasal.heat_conductance[i] = factor * std::sqrt(static_cast<double>(s.area)) * s.length;
  }
}

// The rows of the tract system about the junction (see fill_split_tract):
// without the branch the series row after section coupling - 1 is row
// 2 coupling + 3 and every row after it follows; with it that row is the
// half behind the junction, the junction node is row 2 coupling + 4, the
// half in front of it row 2 coupling + 5, and the rows after them lie two
// further on.
std::size_t split_row(const NasalBranch& nasal) {
  return 2 * static_cast<std::size_t>(nasal.coupling) + 3;
}

std::size_t radiation_row(const SimulationState& state) {
  return 2 * static_cast<std::size_t>(state.section_count) + 4;
}

}  // namespace

// The tract keeps its state: its rows move two on past the junction, and
// the inductance history of the split series branch is shared between its
// halves in proportion to their inductances, as the voltages of two
// inductances that carry one flow are, so that their sum is the history of
// the whole.
void connect_nasal_branch(SimulationState& state) {
  NasalBranch& nasal = state.nasal;
  NetworkRows& rows = state.system_rows;
  const std::size_t split = split_row(nasal);
  for (std::size_t r = radiation_row(state); r > split; --r)
    rows.solution(r + 2) = rows.solution(r);
  rows.solution(split + 2) = rows.solution(split);
  const auto coupling = static_cast<std::size_t>(nasal.coupling);
  const TractElements& elements = state.tract_elements;
  const double history = elements.series_history[coupling];
  const double behind = elements.half_inductance[coupling];
  const double whole = behind + elements.half_inductance[coupling + 1];
  // Before the first step the elements are not yet computed, and every
  // history is zero.
  nasal.front_history = whole > 0.0 ? history * (behind / whole) : 0.0;
  nasal.back_history = history - nasal.front_history;
  reset_element_states(nasal.records);
  reset_row_solutions(nasal.rows);
  nasal.radiation_history = 0.0;
  nasal.previous_flow = 0.0;
  nasal.shut_samples = 0;
  nasal.on = true;
}

// The rows move back, the split series branch is whole again with the sum
// of the histories of its halves and the flow of the half in front (the two
// differ by the port's flow, which has died away), and every tract element
// is computed afresh at the next step, so that no flow resistance of the
// branch's constrictions is left behind.
void disconnect_nasal_branch(SimulationState& state) {
  NasalBranch& nasal = state.nasal;
  NetworkRows& rows = state.system_rows;
  const std::size_t split = split_row(nasal);
  rows.solution(split) = rows.solution(split + 2);
  for (std::size_t r = split + 1; r <= radiation_row(state); ++r)
    rows.solution(r) = rows.solution(r + 2);
  const auto coupling = static_cast<std::size_t>(nasal.coupling);
  state.tract_elements.series_history[coupling] = nasal.front_history + nasal.back_history;
  forget_section_elements(state);
  nasal.on = false;
}

void follow_port(SimulationState& state) {
  NasalBranch& nasal = state.nasal;
  const bool open =
      floor_section_value(nasal.port_target) > smallest_section_value || !port_shut(nasal);
  if (open) {
    nasal.shut_samples = 0;
    if (!nasal.on) connect_nasal_branch(state);
  } else if (nasal.on && !state.nasal_always_on && ++nasal.shut_samples > nasal.decay_samples) {
    disconnect_nasal_branch(state);
  }
}

bool port_opens(const MatrixView& velum) {
  for (std::size_t j = 0; j < velum.columns; ++j) {
    if (velum.at(1, j) > 0.0) return true;
  }
  return false;
}

void init_nasal_branch(SimulationState& state, std::span<const TubeSection> nostrils_first,
                       float port_area) {
  NasalBranch& nasal = state.nasal;
  nasal.present = true;
  nasal.on = false;
  nasal.shut_samples = 0;
  nasal.decay_samples =
      truncate_in_range(nasal_decay_ms * samples_per_ms_at(state.coefficients.output_rate));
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
  // Room for the junction node and the split of the series branch it sits
  // in, used while the branch is on.
  state.system_rows.count += 2;
  if (state.nasal_always_on) {
    connect_nasal_branch(state);
  } else {
    follow_port(state);
  }
}

std::size_t nasal_narrowest_section(const NasalBranch& nasal) {
  const auto narrower = [](const TubeSection& a, const TubeSection& b) { return a.area < b.area; };
  const auto narrowest = std::min_element(nasal.sections.begin(), nasal.sections.end(), narrower);
  return static_cast<std::size_t>(narrowest - nasal.sections.begin());
}

void release_nasal_branch(NasalBranch& nasal) {
  nasal.present = false;
  nasal.on = false;
  nasal.sections.clear();
  nasal.records.clear();
  nasal.heat_conductance.clear();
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
  const bool moved = area != port.area;
  port.area = area;
  if (nasal.elements_current) {
    // Only the port moves: the elements of the rest of the chain stay.
    if (moved) {
      update_first_section_elements<arithmetic>(ChainKind::tract, coefficients, nasal.sections,
                                                nasal.records);
      compute_heat_conductances(nasal, 0, 1);
    }
    return;
  }
  compute_elements<arithmetic>(ChainKind::tract, coefficients, nasal.sections, nasal.records);
  compute_heat_conductances(nasal, 0, nasal.sections.size());
  nasal.elements_current = true;
}

// The template body is visible only here, so each arithmetic used elsewhere needs its
// instantiation.
template void advance_nasal_port<Arithmetic::quick>(NasalBranch&, const DerivedCoefficients&);
template void advance_nasal_port<Arithmetic::plain>(NasalBranch&, const DerivedCoefficients&);

}  // namespace tractus::synthesis
