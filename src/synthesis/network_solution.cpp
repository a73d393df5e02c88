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

template <Arithmetic arithmetic>
double simulation_step(SimulationState& state, float glottal_area,
                       std::span<const TubeSection> target_sections) {
  if (state.nasal.present) follow_port(state);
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

template double simulation_step<Arithmetic::quick>(SimulationState&, float,
                                                   std::span<const TubeSection>);
template double simulation_step<Arithmetic::plain>(SimulationState&, float,
                                                   std::span<const TubeSection>);

}  // namespace tractus::synthesis
