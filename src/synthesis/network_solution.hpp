// One output sample of the network: three trapezoidal-rule steps of the
// ladder of lungs, glottis, tract, walls and lip radiation, each solved as
// one tridiagonal system, then decimation of the radiated pressure.
#pragma once

#include <cstdint>
#include <span>

#include "synthesis_types.hpp"

namespace tractus::synthesis {

/// Runs the simulation steps of one output sample toward the given targets
/// and returns the output sample.
template <Arithmetic arithmetic = Arithmetic::quick>
double simulation_step(SimulationState& state, float glottal_area,
                       std::span<const TubeSection> target_sections);

/// Sets the kinetic (flow-dependent) resistances of the glottis and the
/// constriction from the quasi-static flow, which it returns (cm^3/s).
double set_flow_resistances(SimulationState& state);

/// Diagonals of one chain of records.size() - 1 sections, from `row` on;
/// `row` advances by twice the section count.
void fill_diagonals(std::int32_t& row, std::span<const ElementRecord> records,
                    std::span<SystemRow> rows);
void fill_diagonals(std::int32_t& row, TractElements& elements, std::span<SystemRow> rows);

/// Advances the trapezoidal histories of one chain from the previous
/// solution and writes its right-hand sides; `row` advances as above.
void advance_histories(std::int32_t& row, std::span<ElementRecord> records,
                       std::span<SystemRow> rows);
void advance_histories(std::int32_t& row, TractElements& elements, std::span<SystemRow> rows);

/// The tract chain from `row` on: diagonals, histories and right-hand sides
/// as fill_diagonals and advance_histories give them, with the forward
/// sweep carried along from row 1 to the radiation row (whose diagonal and
/// right-hand side must be set). The glottis chain must be filled already.
void fill_and_sweep_tract(std::int32_t row, TractElements& elements, std::span<SystemRow> rows);

/// Forward pass over rows 1..row_count.
void network_forward_sweep(std::int32_t row_count, std::span<SystemRow> rows);

/// Backward pass from `last_row` down to 1; the solution of `last_row` + 1
/// must already be set.
template <Arithmetic arithmetic = Arithmetic::quick>
void network_back_substitution(std::int32_t last_row, std::span<SystemRow> rows);

}  // namespace tractus::synthesis
