// Set-up, release and resets of the network state.
#include "simulation_state.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "network_elements.hpp"
#include "network_solution.hpp"
#include "noise_source.hpp"

namespace tractus::synthesis {
namespace {

// The tract holds one record more than it has sections: one section gives 2 here, and three
// sections give 4 in the restart test below.
TEST(InitSimulation, OneSectionGivesTwoRecordsAndSevenRows) {
  SimulationState state;
  const std::vector<TubeSection> targets{{2.0f, 1.0f}};
  init_simulation(state, 1, 0.1f, targets);
  EXPECT_EQ(state.tract_elements.size(), 2u);
  EXPECT_EQ(state.system_rows.count, 7u);
  // Exact equality works because the fraction is 123/1024, which binary floating point holds
  // without rounding.
  EXPECT_EQ(state.system_rows.sweep_sum(0), 7843.1201171875);
  EXPECT_EQ(state.system_rows.continuant(0), 1.0);
  EXPECT_DOUBLE_EQ(state.source_resistance, 1.5 / std::sqrt(600.0));
  EXPECT_EQ(state.coefficients.substeps, 3);
  EXPECT_FLOAT_EQ(state.decimation.taps[50], 0.15f);
  // The state starts at the target areas themselves, with no ramp towards them from an earlier
  // shape.
  EXPECT_EQ(state.tract_sections[0].area, 2.0f);
  EXPECT_EQ(state.glottis.area, 0.1f);
}

TEST(InitSimulation, WarmsUpGlottalThenConstrictionNoise) {
  SimulationState state;
  NoiseGenerator glottal;
  NoiseGenerator constriction;
  RandomSequence random;
  // Both generators draw from the one random sequence, so the order decides which numbers each
  // receives. Warming them up the other way round would change both tilts, and a different number
  // of draws would leave the sequence in another state.
  noise_sample(true, glottal, random);
  noise_sample(true, constriction, random);
  init_simulation(state, 2, 0.1f, std::vector<TubeSection>{{1, 1}, {1, 1}});
  EXPECT_EQ(state.random.state(), random.state());
  EXPECT_EQ(state.glottal_noise.tilt, glottal.tilt);
  EXPECT_EQ(state.constriction_noise.tilt, constriction.tilt);
}

TEST(InitSimulation, StartsEveryCallFromTheSameNetworkState) {
  SimulationState state;
  const std::vector<TubeSection> targets(4, {2.0f, 1.0f});
  init_simulation(state, 4, 0.1f, targets);
  // Fifty steps give the histories and solutions time to move off zero, so that the zeros checked
  // below come from the second set-up.
  for (int k = 0; k < 50; ++k) simulation_step(state, 0.1f, targets);
  release_simulation(state);
  EXPECT_TRUE(state.tract_elements.empty());
  EXPECT_EQ(state.system_rows.count, 0u);
  EXPECT_TRUE(state.tract_sections.empty());

  // Another section count and size than the first run, so arrays or geometry kept from the
  // four-section tract would show.
  const std::vector<TubeSection> other(3, {1.0f, 2.0f});
  init_simulation(state, 3, 0.2f, other);
  for (const ElementRecord& record : state.glottis_elements) {
    EXPECT_EQ(record.series_history, 0.0);
    EXPECT_EQ(record.series_source, 0.0);
    EXPECT_EQ(record.shunt_history, 0.0);
    EXPECT_EQ(record.wall_inertance_history, 0.0);
    EXPECT_EQ(record.wall_stiffness_history, 0.0);
  }
  for (std::size_t j = 0; j < state.tract_elements.size(); ++j) {
    EXPECT_EQ(state.tract_elements.series_history[j], 0.0) << "record " << j;
  }
  for (std::size_t r = 0; r < state.system_rows.count; ++r) {
    EXPECT_EQ(state.system_rows.solution(r), 0.0) << "row " << r;
  }
  EXPECT_EQ(state.radiation_history, 0.0);
  EXPECT_EQ(state.previous_lip_flow, 0.0);
  EXPECT_EQ(state.decimation.write_position, 0);
  EXPECT_EQ(state.tract_elements.size(), 4u);
  // All three areas are equal, and the index is that of the last section: a tie goes to the later
  // one.
  EXPECT_EQ(state.constriction.index, 2);
}

TEST(InitSimulation, WideTractFallsBackOnTheFirstSection) {
  SimulationState state;
  // Stale values that differ from all three expected ones, so the set-up has to overwrite each
  // field.
  state.constriction = {5, 1.0f, 9.0f};
  init_simulation(state, 2, 0.1f, std::vector<TubeSection>{{150, 0.7f}, {120, 0.4f}});
  EXPECT_EQ(state.constriction.index, 0);
  EXPECT_EQ(state.constriction.length, 0.7f);
  // Both areas, 150 and 120, exceed 100, so neither is taken as a constriction. The area reads
  // 100, which belongs to no section, while index and length come from section 0.
  EXPECT_EQ(state.constriction.area, 100.0f);
}

TEST(ResetElementStates, ClearsOnlyTheStateFields) {
  // Each field holds its position in the record, so a failed check shows which field was wrongly
  // cleared or kept.
  ElementRecord record{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
  std::vector<ElementRecord> records{record, record};
  reset_element_states(records);
  for (const ElementRecord& r : records) {
    EXPECT_EQ(r.series_resistance, 1);
    EXPECT_EQ(r.series_inductance, 2);
    EXPECT_EQ(r.series_history, 0);
    EXPECT_EQ(r.series_source, 0);
    EXPECT_EQ(r.shunt_capacitance, 5);
    EXPECT_EQ(r.shunt_history, 0);
    EXPECT_EQ(r.shunt_source, 0);
    EXPECT_EQ(r.wall_resistance, 8);
    EXPECT_EQ(r.wall_inertance, 9);
    EXPECT_EQ(r.wall_inertance_history, 0);
    EXPECT_EQ(r.wall_stiffness, 11);
    EXPECT_EQ(r.wall_stiffness_history, 0);
    EXPECT_EQ(r.wall_admittance, 13);
  }
}

TEST(ResetRowSolutions, ClearsOnlyTheSolution) {
  // The solution starts as one of 2, 3 or 4, since rhs is 1 and continuant is 5, so reading 0
  // afterwards proves it was cleared.
  std::vector<SystemRow> rows(3, SystemRow{1, 2, 3, 4, 5});
  reset_row_solutions(rows);
  for (const SystemRow& row : rows) {
    EXPECT_EQ(row.solution, 0);
    EXPECT_EQ(row.rhs, 1);
    EXPECT_EQ(row.continuant, 5);
  }
}

}  // namespace
}  // namespace tractus::synthesis
