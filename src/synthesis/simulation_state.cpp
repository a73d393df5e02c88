/*
 * Prepares the network state for one synthesis call and empties it afterwards. Set-up clears the
 * per-call lists, histories and rows, then fills the sections from the area targets of the first
 * sample. The noise generators, the random sequence and the noise offset are not cleared, so they
 * run on from call to call; a snapshot of them taken before set-up is what allows a failed call to
 * be undone.
 */
#include "simulation_state.hpp"

#include <cmath>

#include "area_update.hpp"
#include "decimation_filter.hpp"
#include "nasal_branch.hpp"
#include "network_elements.hpp"
#include "noise_source.hpp"
#include "synthesis_constants.hpp"
#include "vector_width.hpp"

namespace tractus::synthesis {

// The order matters: the decimation filter takes its substeps from the coefficients, the noise
// warm-up needs the noise shape, and the constriction search needs the loaded sections.
void init_simulation(SimulationState& state, std::int32_t section_count, float glottal_area,
                     std::span<const TubeSection> target_sections, int output_rate) {
  const auto sections = static_cast<std::size_t>(section_count);
  state.section_count = section_count;
  state.coefficients = derive_coefficients(output_rate);
  state.noise_shape = noise_shape_at(output_rate);
  state.vector_width = widest_vector_width();
  design_decimation_filter(state.decimation, state.coefficients.substeps);
  // The glottal generator warms up first; the results are not used.
  (void)noise_sample(true, state.glottal_noise, state.random, state.noise_shape);
  (void)noise_sample(true, state.constriction_noise, state.random, state.noise_shape);

  state.tract_sections.assign(sections, TubeSection{});
  state.section_increments.assign(sections, TubeSection{});
  // All zero, the pads of the halves beyond the last section included.
  state.tract_elements = TractElements{};
  // Tract of 40 sections: 41 records, and 2 * 40 + 5 = 85 rows below.
  state.tract_elements.records = sections + 1;
  state.system_rows = NetworkRows{};
  state.system_rows.count = 2 * sections + 5;
  forget_section_elements(state);

  reset_element_states(state.glottis_elements);
  state.radiation_history = 0.0;
  release_nasal_branch(state.nasal);
  state.previous_lip_flow = 0.0;
  state.aspiration_noise = 0.0;
  state.frication_noise = 0.0;
  // Row 0 carries the known lung pressure, 8 * 980.39 or about 7843.1 dyn/cm^2, and has to be
  // written after the rows are zeroed above.
  state.system_rows.sweep_sum(0) = lung_pressure_cgs();
  state.system_rows.continuant(0) = 1.0;

  load_sections(state, glottal_area, target_sections);
  // Should no section be narrow enough to count as a constriction, the
  // search falls back on the first section.
  state.constriction.index = 0;
  state.constriction.length = state.tract_sections[0].length;
  find_constriction(state.tract_sections, state.constriction);
  state.source_resistance = 1.5 / std::sqrt(600.0);
}

void release_simulation(SimulationState& state) {
  state.tract_sections.clear();
  state.section_increments.clear();
  // Only the counts drop to zero; the arrays keep their old values until the next set-up
  // overwrites them.
  state.tract_elements.records = 0;
  state.system_rows.count = 0;
  release_nasal_branch(state.nasal);
}

LastingState save_lasting_state(const SimulationState& state) {
  // Initialised by position, so this order must match the members of LastingState.
  return {state.glottal_noise, state.constriction_noise, state.random, state.noise_offset};
}

void restore_lasting_state(SimulationState& state, const LastingState& saved) {
  state.glottal_noise = saved.glottal_noise;
  state.constriction_noise = saved.constriction_noise;
  state.random = saved.random;
  state.noise_offset = saved.noise_offset;
}

void reset_element_states(std::span<ElementRecord> records) {
  for (ElementRecord& record : records) {
    record.series_history = 0.0;
    record.series_source = 0.0;
    record.shunt_history = 0.0;
    record.shunt_source = 0.0;
    record.wall_inertance_history = 0.0;
    record.wall_stiffness_history = 0.0;
  }
}

void reset_row_solutions(std::span<SystemRow> rows) {
  for (SystemRow& row : rows) row.solution = 0.0;
}

}  // namespace tractus::synthesis
