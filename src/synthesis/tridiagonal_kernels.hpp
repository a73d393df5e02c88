// The tridiagonal kernels of the network system: the forward sweep (alone,
// or carried along the filling of the tract rows), the back substitution in
// its plain and quick forms, and the reciprocals of the continuants that
// the quick form takes side by side in vector lanes.
#pragma once

#include <cstdint>
#include <span>

#include "synthesis_types.hpp"

namespace tractus::synthesis {

/// Forward pass over rows 1..row_count.
void network_forward_sweep(std::int32_t row_count, std::span<SystemRow> rows);

/// The tract chain from `row` on: diagonals, histories and right-hand sides
/// as fill_diagonals and advance_histories give them, with the forward
/// sweep carried along from row 1 to the radiation row (whose diagonal and
/// right-hand side must be set). The glottis chain must be filled already.
void fill_and_sweep_tract(std::int32_t row, TractElements& elements, std::span<SystemRow> rows);

/// Backward pass from `last_row` down to 1; the solution of `last_row` + 1
/// must already be set.
template <Arithmetic arithmetic = Arithmetic::quick>
void network_back_substitution(std::int32_t last_row, std::span<SystemRow> rows);

/// The reciprocals of the continuants of rows 1..last_row into
/// state.reciprocals, in the widest form the processor runs.
void form_reciprocals(SimulationState& state, std::int32_t last_row,
                      std::span<const SystemRow> rows);

/// network_back_substitution<quick> with the reciprocals that
/// form_reciprocals gave.
void back_substitute_with_reciprocals(std::int32_t last_row, std::span<SystemRow> rows,
                                      const double* reciprocals);

}  // namespace tractus::synthesis
