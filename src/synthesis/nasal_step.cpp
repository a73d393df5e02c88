#include "nasal_step.hpp"

#include "area_update.hpp"
#include "decimation_filter.hpp"
#include "nasal_branch.hpp"
#include "network_rows.hpp"
#include "numeric.hpp"
#include "step_preparation.hpp"
#include "tridiagonal_kernels.hpp"

namespace tractus::synthesis {

namespace {

// The split of the series branch after tract section coupling - 1 into the
// half behind the junction node and the half in front of it. The flow
// resistance of a constriction just behind the junction, which stands for
// both halves, goes behind it, as does a noise source placed there.
void split_junction_rows(SimulationState& state, std::size_t front_row, std::size_t back_row,
                         NetworkRows& rows) {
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
  rows.diagonal(front_row) = front_resistance + front_inductance;
  rows.diagonal(back_row) = back_resistance + back_inductance;
  nasal.front_history = 2.0 * (front_inductance * rows.solution(front_row)) - nasal.front_history;
  nasal.back_history = 2.0 * (back_inductance * rows.solution(back_row)) - nasal.back_history;
  rows.rhs(front_row) = nasal.front_history + elements.series_source[coupling];
  rows.rhs(back_row) = nasal.back_history;
}

// Diagonals and right-hand sides of the tract rows from row 3 on, with the
// junction node and its two series rows in the place of the series row
// after section coupling - 1; returns the junction row. The records behind
// the junction keep their pairs, those in front lie one pair further on.
std::size_t fill_split_tract(SimulationState& state, NetworkRows& rows) {
  TractElements& records = state.tract_elements;
  const auto coupling = static_cast<std::size_t>(state.nasal.coupling);
  const VectorWidth width = state.vector_width;
  inlet_diagonal(3, records[0], rows);
  inlet_history(3, records[0], rows);
  const RecordSpan front{RecordPlace::in_front_of_junction, coupling + 1, records.size()};
  if (coupling >= 1) {
    const RecordSpan behind{RecordPlace::behind_junction, 1, coupling};
    fill_record_diagonals(records, behind, rows, width);
    advance_record_histories(records, behind, rows, width);
    // The node of the record before the junction, whose series branch the
    // junction splits.
    const std::size_t node = 2 * coupling + 2;
    rows.diagonal(node) = node_diagonal(records[coupling]);
    rows.rhs(node) = node_history(records[coupling], rows.solution(node));
    split_junction_rows(state, node + 1, node + 3, rows);
  }
  fill_record_diagonals(records, front, rows, width);
  advance_record_histories(records, front, rows, width);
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
template <Arithmetic arithmetic>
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
  if constexpr (arithmetic == Arithmetic::quick) {
    // The continued fraction continuant[j] = 1 / (diagonal[j] +
    // continuant[j + 1]) is a chain of divisions. As the ratio
    // q[j + 1] / q[j] of the continuants from the nostrils,
    //   q[j] = diagonal[j] q[j + 1] + q[j + 2],  q[M] = 1,
    // with t[j] = sweep_sum[j] q[j] = rhs[j] q[j + 1] - t[j + 1], the chain
    // is one multiply and one addition per row, and the divisions, one per
    // row, run beside it. This changes the elimination only in its last
    // bits.
    double after_next = 0.0;  // q[j + 2]
    double next = 1.0;        // q[j + 1]
    double next_t = 0.0;      // t[j + 1]
    for (std::size_t j = rows.size(); j-- > 0;) {
      const double continuant = rows[j].diagonal * next + after_next;
      next_t = rows[j].rhs * next - next_t;
      rows[j].continuant = continuant;
      rows[j].sweep_sum = next_t;
      after_next = next;
      next = continuant;
    }
    for (std::size_t j = 0; j < rows.size(); ++j) {
      const double reciprocal = 1.0 / rows[j].continuant;
      const double next_continuant = j + 1 < rows.size() ? rows[j + 1].continuant : 1.0;
      rows[j].continuant = next_continuant * reciprocal;
      rows[j].sweep_sum = rows[j].sweep_sum * reciprocal;
    }
  } else {
    nostrils.continuant = 1.0 / nostrils.diagonal;
    nostrils.sweep_sum = nostrils.rhs * nostrils.continuant;
    for (std::size_t j = rows.size() - 1; j-- > 0;) {
      rows[j].continuant = 1.0 / (rows[j].diagonal + rows[j + 1].continuant);
      rows[j].sweep_sum = (rows[j].rhs - rows[j + 1].sweep_sum) * rows[j].continuant;
    }
  }
}

// The quick solve of the branch: each row's solution as a line in the
// junction pressure, x[j] = a[j] + b[j] p, with a[j] = s[j] + c[j] a[j - 1]
// and b[j] = c[j] b[j - 1] from the elimination, into its sweep sums and
// continuants. Their chains run as soon as the elimination is done, beside
// the sweep of the tract, so that once the tract has given the junction
// pressure every row's solution follows at once instead of at the end of a
// chain; this changes the solutions only in their last bits. With the port
// shut the branch is solved from the port's flow, zero: x[j] = a[j] from
// a[0] = 0, exactly the chain of the plain solve.
void carry_to_junction(NasalBranch& nasal, bool shut) {
  std::span<SystemRow> rows = nasal.rows;
  double offset = shut ? 0.0 : rows[0].sweep_sum;
  double slope = rows[0].continuant;
  rows[0].sweep_sum = offset;
  for (std::size_t j = 1; j < rows.size(); ++j) {
    offset = rows[j].sweep_sum + rows[j].continuant * offset;
    slope = rows[j].continuant * slope;
    rows[j].sweep_sum = offset;
    rows[j].continuant = slope;
  }
}

// The nasal solutions from the junction pressure, or, with the port shut,
// from the port's flow, which is zero: the plain solve row after row,
// x[j] = sweep_sum[j] + continuant[j] x[j - 1]; the quick one from the
// lines of carry_to_junction.
template <Arithmetic arithmetic>
void solve_nasal(NasalBranch& nasal, double junction_pressure, bool shut) {
  std::span<SystemRow> rows = nasal.rows;
  if constexpr (arithmetic == Arithmetic::quick) {
    if (shut) {
      rows[0].solution = 0.0;
      for (std::size_t j = 1; j < rows.size(); ++j) rows[j].solution = rows[j].sweep_sum;
    } else {
      for (SystemRow& row : rows) row.solution = row.sweep_sum + row.continuant * junction_pressure;
    }
  } else {
    double previous = junction_pressure;
    std::size_t first = 0;
    if (shut) {
      rows[0].solution = 0.0;
      previous = 0.0;
      first = 1;
    }
    for (std::size_t j = first; j < rows.size(); ++j) {
      rows[j].solution = rows[j].sweep_sum + rows[j].continuant * previous;
      previous = rows[j].solution;
    }
  }
}

}  // namespace

template <Arithmetic arithmetic>
double nasal_simulation_step(SimulationState& state, float glottal_area,
                             std::span<const TubeSection> target_sections) {
  compute_increments(state, glottal_area, target_sections);
  NasalBranch& nasal = state.nasal;
  compute_port_increment(nasal, state.coefficients.substeps);
  const auto last_row = 2 * static_cast<std::size_t>(state.section_count) + 6;
  NetworkRows& rows = state.system_rows;
  double result = 0.0;
  follow_sources<arithmetic>(state, move_sources<arithmetic>(state));
  for (std::int32_t step = 0; step < state.coefficients.substeps; ++step) {
    const bool emit = step == state.coefficients.substeps - 1;
    nasal_histories(nasal);
    advance_nasal_port<arithmetic>(nasal, state.coefficients);
    // A shut port passes no sound: the tract is solved as without the
    // branch (the junction node draws nothing), and the branch, closed at
    // the port, rings out what it holds. The port's inductance, which
    // carries no flow, then holds no history either.
    const bool shut = port_shut(nasal);
    if (shut) nasal.records[0].series_history = 0.0;
    std::int32_t row = 1;
    fill_diagonals(row, state.glottis_elements, rows);
    rows.diagonal(1) = state.source_resistance + rows.diagonal(1);
    row = 1;
    advance_histories(row, state.glottis_elements, rows);
    state.radiation_history =
        2.0 * (state.radiation_inductance_term * rows.solution(last_row)) + state.radiation_history;
    rows.rhs(last_row) = -state.radiation_history;
    rows.diagonal(last_row) = state.radiation_inductance_term + state.radiation_conductance;
    // The next step's sources move here, in the shadow of the chains of the
    // elimination and the sweep, as in the step without the branch.
    NoiseDraw next_noise;
    if (!emit) next_noise = move_sources<arithmetic>(state);
    const std::size_t junction = fill_split_tract(state, rows);
    eliminate_nasal<arithmetic>(nasal);
    // The branch draws x[0] = sweep_sum + continuant p from the junction.
    rows.diagonal(junction) = shut ? 0.0 : nasal.rows[0].continuant;
    rows.rhs(junction) = shut ? 0.0 : -nasal.rows[0].sweep_sum;
    if constexpr (arithmetic == Arithmetic::quick) carry_to_junction(nasal, shut);
    network_forward_sweep(last_row, rows);
    rows.solution(last_row) = rows.sweep_sum(last_row) / rows.continuant(last_row);
    if constexpr (arithmetic == Arithmetic::quick) {
      form_back_factors(last_row, rows, state.vector_width);
    }
    // The rest of the next step's preparation reads nothing that this
    // step's solution writes, and writes nothing (the flow resistances of
    // the branch among it) that the solution reads.
    if (!emit) follow_sources<arithmetic>(state, next_noise);
    if constexpr (arithmetic == Arithmetic::quick) {
      back_substitute(last_row, rows);
    } else {
      network_back_substitution<arithmetic>(static_cast<std::int32_t>(last_row) - 1, rows);
    }
    solve_nasal<arithmetic>(nasal, rows.solution(junction), shut);

    const double lip_flow = -rows.solution(last_row - 1);
    const double nostril_flow = -nasal.rows[nasal.rows.size() - 2].solution;
    const double change =
        (lip_flow - state.previous_lip_flow) + (nostril_flow - nasal.previous_flow);
    state.previous_lip_flow = lip_flow;
    nasal.previous_flow = nostril_flow;
    const float radiated = to_float32(change * state.coefficients.output_factor);
    const double filtered = decimation_filter(state.decimation, emit, radiated, state.vector_width);
    if (emit) result = filtered;
  }
  return result;
}

template double nasal_simulation_step<Arithmetic::quick>(SimulationState&, float,
                                                         std::span<const TubeSection>);
template double nasal_simulation_step<Arithmetic::plain>(SimulationState&, float,
                                                         std::span<const TubeSection>);

}  // namespace tractus::synthesis
