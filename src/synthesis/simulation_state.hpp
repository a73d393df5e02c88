// Set-up and release of the network state of one call, the saving and
// restoring of its lasting pieces, and the two resets.
#pragma once

#include <span>

#include "synthesis_types.hpp"

namespace tractus::synthesis {

/// Builds the network state of a call of `section_count` sections at output
/// sample 0: coefficients and noise filters of the output rate, decimation
/// filter, noise warm-up, zero-filled lists, lung boundary, sections from
/// the first targets, constriction.
void init_simulation(SimulationState& state, std::int32_t section_count, float glottal_area,
                     std::span<const TubeSection> target_sections,
                     int output_rate = output_rate_hz);

/// Empties the per-call lists (their storage is kept for the next call).
void release_simulation(SimulationState& state);

/// The lasting pieces of `state`: the noise generators, the random sequence
/// and the noise offset.
[[nodiscard]] LastingState save_lasting_state(const SimulationState& state);

/// Puts the lasting pieces of `state` back as `saved` holds them.
void restore_lasting_state(SimulationState& state, const LastingState& saved);

/// Clears the state fields (histories and sources) of the records.
void reset_element_states(std::span<ElementRecord> records);

/// Clears the solution of every row.
void reset_row_solutions(std::span<SystemRow> rows);

}  // namespace tractus::synthesis
