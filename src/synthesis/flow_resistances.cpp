#include "flow_resistances.hpp"

#include <cmath>

#include "nasal_branch.hpp"
#include "synthesis_constants.hpp"

namespace tractus::synthesis {

namespace {

// The last of the narrowest sections in [first, last), as find_constriction
// picks it.
std::size_t narrowest_section(std::span<const TubeSection> sections, std::size_t first,
                              std::size_t last) {
  std::size_t narrowest = first;
  for (std::size_t i = first; i < last; ++i) {
    if (!(sections[i].area > sections[narrowest].area)) narrowest = i;
  }
  return narrowest;
}

// set_flow_resistances with the nasal branch on and the port open. In front of the junction
// the flow passes the mouth's narrowest section and the nose's side by side
// (the orifices add their areas); the steady flow passes the glottis, then
// the narrowest section behind the junction or that pair, whichever is
// narrower. Every constriction carries the kinetic resistance of the flow
// through it, so nothing jumps when the narrowest section of the tract
// crosses the junction, and the two orifices of the pair together resist
// as one of their summed area.
double set_nasal_flow_resistances(SimulationState& state) {
  const DerivedCoefficients& c = state.coefficients;
  NasalBranch& nasal = state.nasal;
  const std::span<const TubeSection> sections = state.tract_sections;
  const auto coupling = static_cast<std::size_t>(nasal.coupling);
  const std::size_t behind = narrowest_section(sections, 0, coupling);
  const std::size_t front = narrowest_section(sections, coupling, sections.size());
  const double behind_area = sections[behind].area;
  const double front_area = sections[front].area;
  const std::size_t nose = nasal_narrowest_section(nasal);
  const double nose_area = nasal.sections[nose].area;
  const double front_open_area = front_area + nose_area;
  const double oral_share = front_area / front_open_area;
  const bool front_limits = front_open_area < behind_area;
  const double limit_area = front_limits ? front_open_area : behind_area;
  const double limit_length = sections[front_limits ? front : behind].length;

  const double glottal_area = state.glottis.area;
  const double glottal_viscous =
      state.glottis_elements[1].series_resistance + state.glottis_elements[0].series_resistance;
  const double glottal_inverse_square = 1.0 / (glottal_area * glottal_area);
  const double limit_inverse_square = 1.0 / (limit_area * limit_area);
  const double viscous =
      2.0 * (limit_length * c.viscous_factor * limit_inverse_square) + glottal_viscous;
  const double kinetic = (limit_inverse_square + glottal_inverse_square) * c.kinetic_factor;
  const double flow =
      (std::sqrt(lung_pressure_cgs() * kinetic * 4.0 + viscous * viscous) - viscous) /
      (2.0 * kinetic);
  state.glottis_elements[1].series_resistance = flow * c.kinetic_factor * glottal_inverse_square +
                                                state.glottis_elements[1].series_resistance;
  const auto constriction_resistance = [&](std::size_t i, double through) {
    const double inverse_square = 1.0 / (static_cast<double>(sections[i].area) * sections[i].area);
    state.tract_elements[i + 1].series_resistance =
        through * c.kinetic_factor * inverse_square +
        2.0 * (sections[i].length * c.viscous_factor * inverse_square);
  };
  constriction_resistance(behind, flow);
  constriction_resistance(front, flow * oral_share);
  nasal.narrowest = static_cast<std::int32_t>(nose);
  nasal.kinetic_resistance = flow * (1.0 - oral_share) * c.kinetic_factor / (nose_area * nose_area);
  nasal.resistance_behind = static_cast<std::int32_t>(behind);
  // The noise source of the tract's constriction follows the flow through it.
  nasal.oral_flow_share = state.constriction.index >= nasal.coupling ? oral_share : 1.0;
  return flow;
}

// set_flow_resistances under the Reynolds law, the port shut or the nasal
// branch off. The jet loses its kinetic energy where it leaves a narrowing:
// at every widening of the tract (the Borda-Carnot loss of a sudden
// expansion, with the constant of the glottis and the constriction) and at
// the lips into the open air. Every junction carries the loss of its own
// widening, so that nothing jumps when another section becomes the
// narrowest; the steady flow passes the glottis and all of them.
double set_widening_flow_resistances(SimulationState& state) {
  const DerivedCoefficients& c = state.coefficients;
  const double glottal_area = state.glottis.area;
  const double glottal_viscous =
      state.glottis_elements[1].series_resistance + state.glottis_elements[0].series_resistance;
  const double glottal_inverse_square = 1.0 / (glottal_area * glottal_area);
  const double viscous = state.tract_viscous_resistance + glottal_viscous;
  const double kinetic = (state.widening_loss_sum + glottal_inverse_square) * c.kinetic_factor;
  const double flow =
      (std::sqrt(lung_pressure_cgs() * kinetic * 4.0 + viscous * viscous) - viscous) /
      (2.0 * kinetic);
  state.glottis_elements[1].series_resistance = flow * c.kinetic_factor * glottal_inverse_square +
                                                state.glottis_elements[1].series_resistance;
  const double per_loss = flow * c.kinetic_factor;
  TractElements& elements = state.tract_elements;
  for (std::size_t i = 0; i + 1 < elements.size(); ++i) {
    if (state.widening_losses[i] > 0.0) {
      elements.series_resistance[i + 1] += per_loss * state.widening_losses[i];
    }
  }
  NasalBranch& nasal = state.nasal;
  if (nasal.on) {
    // A shut port passes no steady flow; the junction's resistance, loss
    // and all, stands in front of the node.
    nasal.kinetic_resistance = 0.0;
    nasal.oral_flow_share = 1.0;
    nasal.resistance_behind = nasal.coupling - 1;
  }
  return flow;
}

}  // namespace

double set_flow_resistances(SimulationState& state) {
  NasalBranch& nasal = state.nasal;
  if (nasal.on && !port_shut(nasal)) return set_nasal_flow_resistances(state);
  if (state.turbulence == Turbulence::reynolds) return set_widening_flow_resistances(state);
  const DerivedCoefficients& c = state.coefficients;
  const double glottal_area = state.glottis.area;
  const double constriction_area = state.constriction.area;
  const double glottal_viscous =
      state.glottis_elements[1].series_resistance + state.glottis_elements[0].series_resistance;
  const double glottal_inverse_square = 1.0 / (glottal_area * glottal_area);
  const double constriction_inverse_square = 1.0 / (constriction_area * constriction_area);
  const double constriction_viscous =
      2.0 * (state.constriction.length * c.viscous_factor * constriction_inverse_square);
  const double viscous = constriction_viscous + glottal_viscous;
  const double kinetic = (constriction_inverse_square + glottal_inverse_square) * c.kinetic_factor;
  // The positive root of kinetic U^2 + viscous U = lung pressure: the steady
  // flow through glottis and constriction.
  const double flow =
      (std::sqrt(lung_pressure_cgs() * kinetic * 4.0 + viscous * viscous) - viscous) /
      (2.0 * kinetic);
  const double glottal_kinetic = flow * c.kinetic_factor * glottal_inverse_square;
  const double constriction_kinetic = flow * c.kinetic_factor * constriction_inverse_square;
  // The kinetic loss of the glottis arises on its outlet side.
  state.glottis_elements[1].series_resistance =
      glottal_kinetic + state.glottis_elements[1].series_resistance;
  // The junction after the narrowest section carries its whole viscous and
  // kinetic resistance instead of the two half-section resistances.
  state.tract_elements.series_resistance[static_cast<std::size_t>(state.constriction.index) + 1] =
      constriction_kinetic + constriction_viscous;
  if (nasal.on) {
    // A shut port passes no steady flow: the tract resists as it does
    // without the branch, and the nose carries no kinetic resistance.
    nasal.kinetic_resistance = 0.0;
    nasal.oral_flow_share = 1.0;
    nasal.resistance_behind = state.constriction.index;
  }
  return flow;
}

}  // namespace tractus::synthesis
