#include "network_solution.hpp"

#include "area_update.hpp"
#include "decimation_filter.hpp"
#include "nasal_branch.hpp"
#include "nasal_step.hpp"
#include "network_rows.hpp"
#include "numeric.hpp"
#include "step_preparation.hpp"
#include "tridiagonal_kernels.hpp"

namespace tractus::synthesis {

namespace {

// The diagonals of the step whose elements are in place: the glottis chain
// first, then the tract, whose inlet adds to the glottis' outlet.
void fill_step_diagonals(SimulationState& state) {
  NetworkRows& rows = state.system_rows;
  std::int32_t row = 1;
  fill_diagonals(row, state.glottis_elements, rows);
  rows.diagonal(1) = state.source_resistance + rows.diagonal(1);
  fill_tract_diagonals(state.tract_elements, rows, state.vector_width);
}

}  // namespace

template <Arithmetic arithmetic>
double simulation_step(SimulationState& state, float glottal_area,
                       std::span<const TubeSection> target_sections) {
  if (state.nasal.present) follow_port(state);
  if (state.nasal.on)
    return nasal_simulation_step<arithmetic>(state, glottal_area, target_sections);
  compute_increments(state, glottal_area, target_sections);
  const auto last_row = 2 * static_cast<std::size_t>(state.section_count) + 4;
  NetworkRows& rows = state.system_rows;
  double result = 0.0;
  follow_sources<arithmetic>(state, move_sources<arithmetic>(state));
  fill_step_diagonals(state);
  // The continuants of the steps after the first, formed while the step
  // before them is solved.
  ContinuantChain continuants;
  for (std::int32_t step = 0; step < state.coefficients.substeps; ++step) {
    const bool emit = step == state.coefficients.substeps - 1;
    std::int32_t row = 1;
    advance_histories(row, state.glottis_elements, rows);
    // The lip radiation inductance, with the lip pressure of the last step.
    state.radiation_history =
        2.0 * (state.radiation_inductance_term * rows.solution(last_row)) + state.radiation_history;
    rows.rhs(last_row) = -state.radiation_history;
    // The next step's sources move here, where their long divisions and
    // roots run in the shadow of the chain of the sweep.
    NoiseDraw next_noise;
    if (!emit) next_noise = move_sources<arithmetic>(state);
    // The tract rows side by side in vector lanes, then the chain of the
    // sweep through them all.
    advance_tract_histories(state.tract_elements, rows, state.vector_width);
    if (step == 0) {
      network_forward_sweep(last_row, rows);
    } else {
      sweep_right_hand_sides(last_row, rows, continuants);
    }
    rows.solution(last_row) = rows.sweep_sum(last_row) / rows.continuant(last_row);

    // The rest of the next step's preparation, its diagonals and the
    // continuants they give read nothing the back substitution writes (it
    // uses only the sweep of this step). Done here, their divisions overlap
    // the chain of the back substitution instead of delaying the next
    // sweep; every value is the same.
    if constexpr (arithmetic == Arithmetic::quick) {
      form_back_factors(last_row, rows, state.vector_width);
    }
    if (!emit) follow_sources<arithmetic>(state, next_noise);
    if constexpr (arithmetic == Arithmetic::quick) {
      ContinuantChain* next_continuants = nullptr;
      if (!emit) {
        fill_step_diagonals(state);
        continuants = start_continuants(last_row, rows);
        next_continuants = &continuants;
      }
      back_substitute(last_row, rows, next_continuants);
    } else {
      // The row-by-row back substitution reads the continuants.
      network_back_substitution<arithmetic>(static_cast<std::int32_t>(last_row) - 1, rows);
      if (!emit) {
        fill_step_diagonals(state);
        continuants = start_continuants(last_row, rows);
      }
    }

    // The radiated pressure follows the time derivative of the lip flow.
    const double lip_flow = -rows.solution(last_row - 1);
    const double change = lip_flow - state.previous_lip_flow;
    state.previous_lip_flow = lip_flow;
    const float radiated = to_float32(change * state.coefficients.output_factor);

    const double filtered = decimation_filter(state.decimation, emit, radiated, state.vector_width);
    if (emit) result = filtered;
  }
  return result;
}

template double simulation_step<Arithmetic::quick>(SimulationState&, float,
                                                   std::span<const TubeSection>);
template double simulation_step<Arithmetic::plain>(SimulationState&, float,
                                                   std::span<const TubeSection>);

}  // namespace tractus::synthesis
