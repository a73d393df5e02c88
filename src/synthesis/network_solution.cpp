#include "network_solution.hpp"

#include <algorithm>
#include <cmath>

#include "area_update.hpp"
#include "decimation_filter.hpp"
#include "nasal_branch.hpp"
#include "network_elements.hpp"
#include "noise_source.hpp"
#include "numeric.hpp"
#include "synthesis_constants.hpp"

namespace tractus::synthesis {

namespace {

// Everything of one step that the solution of the step before does not
// enter, in two parts. First the glottis and the sections move, the
// glottis elements follow, and the noise generators step: once the glottis
// rows of the step before are filled, that step reads none of it.
template <Arithmetic arithmetic>
NoiseDraw move_sources(SimulationState& state) {
  advance_glottis(state);
  advance_sections(state);
  compute_elements<arithmetic>(ChainKind::glottal, state.coefficients, std::span(&state.glottis, 1),
                               state.glottis_elements);
  return draw_noise(state);
}

// Then the tract elements, the flow resistances and the noise sources,
// which the sweep of the step before reads.
template <Arithmetic arithmetic>
void follow_sources(SimulationState& state, NoiseDraw noise) {
  update_tract_elements<arithmetic>(state);
  const double flow = set_flow_resistances(state);
  place_noise_sources<arithmetic>(state, flow, noise);
}

void form_reciprocals(SimulationState& state, std::int32_t last_row,
                      std::span<const SystemRow> rows);
void back_substitute_with_reciprocals(std::int32_t last_row, std::span<SystemRow> rows,
                                      const double* reciprocals);

// Kept out of line, so that the step without a nasal branch stays as lean
// as it was.
template <Arithmetic arithmetic>
[[gnu::noinline]] double nasal_simulation_step(SimulationState& state, float glottal_area,
                                               std::span<const TubeSection> target_sections);

}  // namespace

template <Arithmetic arithmetic>
double simulation_step(SimulationState& state, float glottal_area,
                       std::span<const TubeSection> target_sections) {
  if (state.nasal.on)
    return nasal_simulation_step<arithmetic>(state, glottal_area, target_sections);
  compute_increments(state, glottal_area, target_sections);
  const std::int32_t last_row = 2 * state.section_count + 4;
  std::span<SystemRow> rows = state.system_rows;
  SystemRow& radiation_row = rows[static_cast<std::size_t>(last_row)];
  double result = 0.0;
  follow_sources<arithmetic>(state, move_sources<arithmetic>(state));
  for (std::int32_t step = 0; step < state.coefficients.substeps; ++step) {
    const bool emit = step == state.coefficients.substeps - 1;
    std::int32_t row = 1;
    fill_diagonals(row, state.glottis_elements, rows);
    rows[1].diagonal = state.source_resistance + rows[1].diagonal;
    row = 1;
    advance_histories(row, state.glottis_elements, rows);
    // The lip radiation inductance, with the lip pressure of the last step.
    state.radiation_history =
        2.0 * (state.radiation_inductance_term * radiation_row.solution) + state.radiation_history;
    radiation_row.rhs = -state.radiation_history;
    // The next step's sources move here, where their long divisions and
    // roots run in the shadow of the chain of the sweep.
    NoiseDraw next_noise;
    if (!emit) next_noise = move_sources<arithmetic>(state);
    fill_and_sweep_tract(row, state.tract_elements, rows);
    radiation_row.solution = radiation_row.sweep_sum / radiation_row.continuant;

    // The rest of the next step's preparation reads nothing the back
    // substitution writes (it uses only the sweep of this step). Done here,
    // its divisions overlap the chain of the back substitution instead of
    // delaying the next sweep; every value is the same.
    if constexpr (arithmetic == Arithmetic::quick) form_reciprocals(state, last_row - 1, rows);
    if (!emit) follow_sources<arithmetic>(state, next_noise);
    if constexpr (arithmetic == Arithmetic::quick) {
      back_substitute_with_reciprocals(last_row - 1, rows, state.reciprocals.data());
    } else {
      network_back_substitution<arithmetic>(last_row - 1, rows);
    }

    // The radiated pressure follows the time derivative of the lip flow.
    const double lip_flow = -rows[static_cast<std::size_t>(last_row - 1)].solution;
    const double change = lip_flow - state.previous_lip_flow;
    state.previous_lip_flow = lip_flow;
    const float radiated = to_float32(change * state.coefficients.output_factor);

    const double filtered = decimation_filter(state.decimation, emit, radiated);
    if (emit) result = filtered;
  }
  return result;
}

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

// set_flow_resistances with the nasal branch on. In front of the junction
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

}  // namespace

double set_flow_resistances(SimulationState& state) {
  if (state.nasal.on) return set_nasal_flow_resistances(state);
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
  return flow;
}

namespace {

// The first series row of a chain is the last one of the chain before it:
// the first chain sets it, a later one adds to it.
// Each helper takes a record of either chain layout: an ElementRecord, or
// the TractRecord of an entry of the tract's arrays.
template <class Record>
void inlet_diagonal(std::size_t row, const Record& inlet, std::span<SystemRow> rows) {
  const double value = inlet.series_inductance + inlet.series_resistance;
  rows[row].diagonal = row == 1 ? value : rows[row].diagonal + value;
}

template <class Record>
void inlet_history(std::size_t row, Record&& inlet, std::span<SystemRow> rows) {
  inlet.series_history =
      2.0 * (rows[row].solution * inlet.series_inductance) - inlet.series_history;
  const double value = inlet.series_source + inlet.series_history;
  rows[row].rhs = row == 1 ? value : rows[row].rhs + value;
}

// The node row and the series row of the section whose node record r holds.
template <class Record>
void section_diagonals(const Record& r, SystemRow& node, SystemRow& series) {
  node.diagonal = r.shunt_capacitance + r.wall_admittance;
  series.diagonal = r.series_resistance + r.series_inductance;
}

template <class Record>
void section_histories(Record&& r, SystemRow& node, SystemRow& series) {
  const double pressure = node.solution;
  r.shunt_history = 2.0 * (r.shunt_capacitance * pressure) - r.shunt_history;
  const double wall_flow =
      ((pressure - r.wall_stiffness_history) + r.wall_inertance_history) * r.wall_admittance;
  r.wall_inertance_history = 2.0 * (wall_flow * r.wall_inertance) - r.wall_inertance_history;
  r.wall_stiffness_history = 2.0 * (wall_flow * r.wall_stiffness) + r.wall_stiffness_history;
  r.series_history = 2.0 * (r.series_inductance * series.solution) - r.series_history;
  node.rhs = (r.wall_stiffness_history - r.wall_inertance_history) * r.wall_admittance +
             (r.shunt_source + r.shunt_history);
  series.rhs = r.series_history + r.series_source;
}

// The node part and the series part of section_histories, for the tract
// whose series branch is split at the nasal junction. (section_histories
// keeps its own order of the same operations, which the fused sweep of the
// tract without the junction schedules best.)
void node_history(const TractRecord& r, SystemRow& node) {
  const double pressure = node.solution;
  r.shunt_history = 2.0 * (r.shunt_capacitance * pressure) - r.shunt_history;
  const double wall_flow =
      ((pressure - r.wall_stiffness_history) + r.wall_inertance_history) * r.wall_admittance;
  r.wall_inertance_history = 2.0 * (wall_flow * r.wall_inertance) - r.wall_inertance_history;
  r.wall_stiffness_history = 2.0 * (wall_flow * r.wall_stiffness) + r.wall_stiffness_history;
  node.rhs = (r.wall_stiffness_history - r.wall_inertance_history) * r.wall_admittance +
             (r.shunt_source + r.shunt_history);
}

void series_history(const TractRecord& r, SystemRow& series) {
  r.series_history = 2.0 * (r.series_inductance * series.solution) - r.series_history;
  series.rhs = r.series_history + r.series_source;
}

void sweep_first_row(std::span<SystemRow> rows) {
  rows[1].continuant = rows[1].diagonal;
  rows[1].sweep_sum = rows[1].rhs + rows[0].sweep_sum;
}

// Carries the sweep from row r to row r + 1.
void sweep_next_row(std::size_t r, std::span<SystemRow> rows) {
  rows[r + 1].sweep_sum = rows[r + 1].rhs * rows[r].continuant + rows[r].sweep_sum;
  rows[r + 1].continuant = rows[r + 1].diagonal * rows[r].continuant + rows[r - 1].continuant;
}

}  // namespace

namespace {

// fill_diagonals and advance_histories for either chain layout.
template <class Records>
void fill_chain_diagonals(std::int32_t& row, Records& records, std::size_t sections,
                          std::span<SystemRow> rows) {
  const auto first = static_cast<std::size_t>(row);
  inlet_diagonal(first, records[0], rows);
  for (std::size_t i = 0; i < sections; ++i) {
    section_diagonals(records[i + 1], rows[first + 2 * i + 1], rows[first + 2 * i + 2]);
  }
  row += 2 * static_cast<std::int32_t>(sections);
}

template <class Records>
void advance_chain_histories(std::int32_t& row, Records& records, std::size_t sections,
                             std::span<SystemRow> rows) {
  const auto first = static_cast<std::size_t>(row);
  inlet_history(first, records[0], rows);
  for (std::size_t i = 0; i < sections; ++i) {
    section_histories(records[i + 1], rows[first + 2 * i + 1], rows[first + 2 * i + 2]);
  }
  row += 2 * static_cast<std::int32_t>(sections);
}

}  // namespace

void fill_diagonals(std::int32_t& row, std::span<const ElementRecord> records,
                    std::span<SystemRow> rows) {
  fill_chain_diagonals(row, records, records.size() - 1, rows);
}

void fill_diagonals(std::int32_t& row, TractElements& elements, std::span<SystemRow> rows) {
  fill_chain_diagonals(row, elements, elements.size() - 1, rows);
}

void advance_histories(std::int32_t& row, std::span<ElementRecord> records,
                       std::span<SystemRow> rows) {
  advance_chain_histories(row, records, records.size() - 1, rows);
}

void advance_histories(std::int32_t& row, TractElements& elements, std::span<SystemRow> rows) {
  advance_chain_histories(row, elements, elements.size() - 1, rows);
}

void network_forward_sweep(std::int32_t row_count, std::span<SystemRow> rows) {
  sweep_first_row(rows);
  for (std::size_t r = 1; r < static_cast<std::size_t>(row_count); ++r) sweep_next_row(r, rows);
}

void fill_and_sweep_tract(std::int32_t row, TractElements& elements, std::span<SystemRow> rows) {
  // The sweep is a chain of dependent multiply-adds. Filling the rows of
  // each section just before the sweep reaches them lets that independent
  // arithmetic run in the shadow of the chain, and the chain is carried in
  // locals rather than reloaded from the rows just stored. Every value is
  // formed by the same operations in the same order as in the separate
  // passes.
  const std::size_t sections = elements.size() - 1;
  const auto first = static_cast<std::size_t>(row);
  inlet_diagonal(first, elements[0], rows);
  inlet_history(first, elements[0], rows);
  sweep_first_row(rows);
  for (std::size_t r = 1; r < first; ++r) sweep_next_row(r, rows);
  double previous_continuant = rows[first - 1].continuant;
  double continuant = rows[first].continuant;
  double sweep_sum = rows[first].sweep_sum;
  const auto sweep = [&](SystemRow& next) {
    sweep_sum = next.rhs * continuant + sweep_sum;
    const double next_continuant = next.diagonal * continuant + previous_continuant;
    previous_continuant = continuant;
    continuant = next_continuant;
    next.sweep_sum = sweep_sum;
    next.continuant = continuant;
  };
  for (std::size_t i = 0; i < sections; ++i) {
    SystemRow& node = rows[first + 2 * i + 1];
    SystemRow& series = rows[first + 2 * i + 2];
    section_diagonals(elements[i + 1], node, series);
    section_histories(elements[i + 1], node, series);
    sweep(node);
    sweep(series);
  }
  // The radiation row, whose diagonal and right-hand side are already set.
  sweep(rows[first + 2 * sections + 1]);
}

namespace {

// The solution of row r from that of row r + 1, which it returns.
template <Arithmetic arithmetic>
double back_substitute_row(std::size_t r, double next_solution, std::span<SystemRow> rows) {
  if constexpr (arithmetic == Arithmetic::quick) {
    // Written as x = offset - x_next * factor, with offset and factor
    // formed from the sweep alone (one reciprocal, no division), the chain
    // from row to row is one multiply and one subtraction; the rest runs
    // ahead of it. This changes the solution only in its last bits.
    const double reciprocal = 1.0 / rows[r].continuant;
    const double offset = rows[r].sweep_sum * reciprocal;
    const double factor = rows[r - 1].continuant * reciprocal;
    next_solution = offset - next_solution * factor;
  } else {
    next_solution =
        (rows[r].sweep_sum - next_solution * rows[r - 1].continuant) / rows[r].continuant;
  }
  rows[r].solution = next_solution;
  return next_solution;
}

// The quick solutions of rows r and r - 1 from that of row r + 1, given the
// reciprocals of the continuants of the two rows; returns that of row
// r - 1. Row r - 1 is formed from row r + 1 directly,
//   x[r-1] = (offset[r-1] - offset[r] factor[r-1]) + x[r+1] factor[r] factor[r-1],
// so that the chain takes one multiply and one addition per two rows, not
// per row; this changes the solution only in its last bits.
double back_substitute_two_rows(std::size_t r, double next_solution, double reciprocal,
                                double lower_reciprocal, std::span<SystemRow> rows) {
  const double offset = rows[r].sweep_sum * reciprocal;
  const double factor = rows[r - 1].continuant * reciprocal;
  const double lower_offset = rows[r - 1].sweep_sum * lower_reciprocal;
  const double lower_factor = rows[r - 2].continuant * lower_reciprocal;
  rows[r].solution = offset - next_solution * factor;
  const double solution =
      (lower_offset - offset * lower_factor) + next_solution * (factor * lower_factor);
  rows[r - 1].solution = solution;
  return solution;
}

// The body of both forms of continuant_reciprocals; inlined into each, so
// that the compiler vectorises it for the instruction set of that form.
[[gnu::always_inline]] inline void reciprocals_body(std::int32_t last_row,
                                                    std::span<const SystemRow> rows,
                                                    double* __restrict reciprocals) {
  const SystemRow* __restrict row = rows.data();
  for (std::size_t r = 1; r <= static_cast<std::size_t>(last_row); ++r) {
    reciprocals[r] = 1.0 / row[r].continuant;
  }
}

// The reciprocals of the continuants of rows 1..last_row, as the quick back
// substitution forms them one by one (1.0 / continuant). The divisions are
// the costliest operations of the back substitution and depend only on
// the sweep: taken side by side, several rows share one instruction.
void continuant_reciprocals(std::int32_t last_row, std::span<const SystemRow> rows,
                            double* reciprocals) {
  reciprocals_body(last_row, rows, reciprocals);
}

#if defined(__x86_64__) && defined(__GNUC__)
// Four rows per instruction; each lane divides as the scalar form does.
__attribute__((target("avx2"))) void continuant_reciprocals_wide(std::int32_t last_row,
                                                                 std::span<const SystemRow> rows,
                                                                 double* reciprocals) {
  reciprocals_body(last_row, rows, reciprocals);
}
#else
void continuant_reciprocals_wide(std::int32_t last_row, std::span<const SystemRow> rows,
                                 double* reciprocals) {
  reciprocals_body(last_row, rows, reciprocals);
}
#endif

// The reciprocals of rows 1..last_row into state.reciprocals, in the widest
// form the processor runs.
void form_reciprocals(SimulationState& state, std::int32_t last_row,
                      std::span<const SystemRow> rows) {
  if (state.wide_vectors) {
    continuant_reciprocals_wide(last_row, rows, state.reciprocals.data());
  } else {
    continuant_reciprocals(last_row, rows, state.reciprocals.data());
  }
}

// network_back_substitution<quick> with the reciprocals given.
void back_substitute_with_reciprocals(std::int32_t last_row, std::span<SystemRow> rows,
                                      const double* reciprocals) {
  double next_solution = rows[static_cast<std::size_t>(last_row) + 1].solution;
  auto r = static_cast<std::size_t>(last_row);
  for (; r >= 2; r -= 2) {
    next_solution =
        back_substitute_two_rows(r, next_solution, reciprocals[r], reciprocals[r - 1], rows);
  }
  for (; r >= 1; --r)
    next_solution = back_substitute_row<Arithmetic::quick>(r, next_solution, rows);
}

}  // namespace

template <Arithmetic arithmetic>
void network_back_substitution(std::int32_t last_row, std::span<SystemRow> rows) {
  // Each row waits for the solution of the row after it; that solution is
  // carried in a local rather than reloaded from the row just stored.
  double next_solution = rows[static_cast<std::size_t>(last_row) + 1].solution;
  auto r = static_cast<std::size_t>(last_row);
  if constexpr (arithmetic == Arithmetic::quick) {
    for (; r >= 2; r -= 2) {
      next_solution = back_substitute_two_rows(r, next_solution, 1.0 / rows[r].continuant,
                                               1.0 / rows[r - 1].continuant, rows);
    }
  }
  for (; r >= 1; --r) next_solution = back_substitute_row<arithmetic>(r, next_solution, rows);
}

namespace {

// The split of the series branch after tract section coupling - 1 into the
// half behind the junction node and the half in front of it. The flow
// resistance of a constriction just behind the junction, which stands for
// both halves, goes behind it, as does a noise source placed there.
void split_junction_rows(SimulationState& state, std::size_t front_row, std::size_t back_row,
                         std::span<SystemRow> rows) {
  NasalBranch& nasal = state.nasal;
  const auto coupling = static_cast<std::size_t>(nasal.coupling);
  const TractElements& elements = state.tract_elements;
  // The halves of sections coupling - 1 and coupling.
  const double front_half_resistance = elements.half_resistance[coupling];
  const double front_inductance = elements.half_inductance[coupling];
  const double back_half_resistance = elements.half_resistance[coupling + 1];
  const double back_inductance = elements.half_inductance[coupling + 1];
  const bool constriction_behind =
      static_cast<std::size_t>(nasal.resistance_behind) + 1 == coupling;
  const double front_resistance =
      constriction_behind ? elements.series_resistance[coupling] : front_half_resistance;
  const double back_resistance = constriction_behind ? 0.0 : back_half_resistance;
  rows[front_row].diagonal = front_resistance + front_inductance;
  rows[back_row].diagonal = back_resistance + back_inductance;
  nasal.front_history = 2.0 * (front_inductance * rows[front_row].solution) - nasal.front_history;
  nasal.back_history = 2.0 * (back_inductance * rows[back_row].solution) - nasal.back_history;
  rows[front_row].rhs = nasal.front_history + elements.series_source[coupling];
  rows[back_row].rhs = nasal.back_history;
}

// Diagonals and right-hand sides of the tract rows from row 3 on, with the
// junction node and its two series rows in the place of the series row
// after section coupling - 1; returns the junction row.
std::size_t fill_split_tract(SimulationState& state, std::span<SystemRow> rows) {
  TractElements& records = state.tract_elements;
  const auto coupling = static_cast<std::size_t>(state.nasal.coupling);
  const std::size_t sections = records.size() - 1;
  inlet_diagonal(3, records[0], rows);
  inlet_history(3, records[0], rows);
  for (std::size_t i = 0; i < sections; ++i) {
    // Rows in front of the junction lie two further on.
    const std::size_t node = 4 + 2 * i + (i >= coupling ? 2 : 0);
    const TractRecord r = records[i + 1];
    rows[node].diagonal = r.shunt_capacitance + r.wall_admittance;
    node_history(r, rows[node]);
    if (i + 1 == coupling) {
      split_junction_rows(state, node + 1, node + 3, rows);
    } else {
      rows[node + 1].diagonal = r.series_resistance + r.series_inductance;
      series_history(r, rows[node + 1]);
    }
  }
  return 4 + 2 * coupling;
}

// The histories and right-hand sides of the nasal rows, from the elements
// of the step before: each history carries the flux of an inductance (the
// charge of a capacitance) as the step before left it, so that a port that
// closes fast, whose elements change by orders of magnitude within a few
// steps, puts no energy into the branch.
void nasal_histories(NasalBranch& nasal) {
  std::span<ElementRecord> records = nasal.records;
  std::span<SystemRow> rows = nasal.rows;
  const std::size_t sections = records.size() - 1;
  ElementRecord& inlet = records[0];
  inlet.series_history = 2.0 * (rows[0].solution * inlet.series_inductance) - inlet.series_history;
  rows[0].rhs = inlet.series_source + inlet.series_history;
  for (std::size_t i = 0; i < sections; ++i) {
    section_histories(records[i + 1], rows[2 * i + 1], rows[2 * i + 2]);
  }
  SystemRow& nostrils = rows.back();
  nasal.radiation_history =
      2.0 * (nasal.radiation_inductance_term * nostrils.solution) + nasal.radiation_history;
  nostrils.rhs = -nasal.radiation_history;
}

// The diagonals of the nasal rows, then their elimination from the nostrils
// toward the junction: x[j] = sweep_sum[j] + continuant[j] x[j - 1], where
// x[-1] is the junction pressure.
void eliminate_nasal(NasalBranch& nasal) {
  std::span<ElementRecord> records = nasal.records;
  std::span<SystemRow> rows = nasal.rows;
  const std::size_t sections = records.size() - 1;
  const ElementRecord& inlet = records[0];
  rows[0].diagonal = inlet.series_inductance + inlet.series_resistance;
  for (std::size_t i = 0; i < sections; ++i) {
    section_diagonals(records[i + 1], rows[2 * i + 1], rows[2 * i + 2]);
    // A conductance has no history: it adds to the diagonal alone.
    rows[2 * i + 1].diagonal += nasal.heat_conductance[i];
  }
  rows[2 * static_cast<std::size_t>(nasal.narrowest) + 2].diagonal += nasal.kinetic_resistance;
  SystemRow& nostrils = rows.back();
  nostrils.diagonal = nasal.radiation_inductance_term + nasal.radiation_conductance;
  nostrils.continuant = 1.0 / nostrils.diagonal;
  nostrils.sweep_sum = nostrils.rhs * nostrils.continuant;
  for (std::size_t j = rows.size() - 1; j-- > 0;) {
    rows[j].continuant = 1.0 / (rows[j].diagonal + rows[j + 1].continuant);
    rows[j].sweep_sum = (rows[j].rhs - rows[j + 1].sweep_sum) * rows[j].continuant;
  }
}

// The nasal solutions from the junction pressure.
void solve_nasal(NasalBranch& nasal, double junction_pressure) {
  double previous = junction_pressure;
  for (SystemRow& row : nasal.rows) {
    row.solution = row.sweep_sum + row.continuant * previous;
    previous = row.solution;
  }
}

// simulation_step with the nasal branch: the chain is eliminated onto the
// junction node, the tract solved as a chain with that node, the branch
// from the node's pressure; the nostrils' flow adds to the lips'.
template <Arithmetic arithmetic>
[[gnu::noinline]] double nasal_simulation_step(SimulationState& state, float glottal_area,
                                               std::span<const TubeSection> target_sections) {
  compute_increments(state, glottal_area, target_sections);
  NasalBranch& nasal = state.nasal;
  compute_port_increment(nasal, state.coefficients.substeps);
  const std::int32_t last_row = 2 * state.section_count + 6;
  std::span<SystemRow> rows = state.system_rows;
  SystemRow& radiation_row = rows[static_cast<std::size_t>(last_row)];
  double result = 0.0;
  for (std::int32_t step = 0; step < state.coefficients.substeps; ++step) {
    follow_sources<arithmetic>(state, move_sources<arithmetic>(state));
    nasal_histories(nasal);
    advance_nasal_port<arithmetic>(nasal, state.coefficients);
    std::int32_t row = 1;
    fill_diagonals(row, state.glottis_elements, rows);
    rows[1].diagonal = state.source_resistance + rows[1].diagonal;
    row = 1;
    advance_histories(row, state.glottis_elements, rows);
    const std::size_t junction = fill_split_tract(state, rows);
    eliminate_nasal(nasal);
    // The branch draws x[0] = sweep_sum + continuant p from the junction.
    rows[junction].diagonal = nasal.rows[0].continuant;
    rows[junction].rhs = -nasal.rows[0].sweep_sum;
    state.radiation_history =
        2.0 * (state.radiation_inductance_term * radiation_row.solution) + state.radiation_history;
    radiation_row.rhs = -state.radiation_history;
    radiation_row.diagonal = state.radiation_inductance_term + state.radiation_conductance;
    network_forward_sweep(last_row, rows);
    radiation_row.solution = radiation_row.sweep_sum / radiation_row.continuant;
    if constexpr (arithmetic == Arithmetic::quick) {
      form_reciprocals(state, last_row - 1, rows);
      back_substitute_with_reciprocals(last_row - 1, rows, state.reciprocals.data());
    } else {
      network_back_substitution<arithmetic>(last_row - 1, rows);
    }
    solve_nasal(nasal, rows[junction].solution);

    const double lip_flow = -rows[static_cast<std::size_t>(last_row - 1)].solution;
    const double nostril_flow = -nasal.rows[nasal.rows.size() - 2].solution;
    const double change =
        (lip_flow - state.previous_lip_flow) + (nostril_flow - nasal.previous_flow);
    state.previous_lip_flow = lip_flow;
    nasal.previous_flow = nostril_flow;
    const float radiated = to_float32(change * state.coefficients.output_factor);
    const bool emit = step == state.coefficients.substeps - 1;
    const double filtered = decimation_filter(state.decimation, emit, radiated);
    if (emit) result = filtered;
  }
  return result;
}

}  // namespace

template double simulation_step<Arithmetic::quick>(SimulationState&, float,
                                                   std::span<const TubeSection>);
template double simulation_step<Arithmetic::plain>(SimulationState&, float,
                                                   std::span<const TubeSection>);
template void network_back_substitution<Arithmetic::quick>(std::int32_t, std::span<SystemRow>);
template void network_back_substitution<Arithmetic::plain>(std::int32_t, std::span<SystemRow>);

}  // namespace tractus::synthesis
