// The rows of the network system filled from the element records.
#include "network_rows.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "network_solution.hpp"
#include "simulation_fixture.hpp"
#include "vector_width.hpp"

namespace tractus::synthesis {
namespace {

TEST(NetworkRows, HoldsEvenRowsAsNodesAndOddRowsAsBranches) {
  NetworkRows rows;
  rows.solution(6) = 1.5;
  rows.rhs(7) = 2.5;
  EXPECT_EQ(rows.node.solution[3], 1.5);
  EXPECT_EQ(rows.branch.rhs[3], 2.5);
  EXPECT_EQ(rows.branch.solution[3], 0.0);
}

TEST(FillDiagonals, SecondChainAddsToTheSharedJunction) {
  std::vector<ElementRecord> first(2);
  first[0].series_resistance = 1.0;
  first[1].series_resistance = 2.0;
  first[1].shunt_capacitance = 0.25;
  first[1].wall_admittance = 0.5;
  std::vector<ElementRecord> second(2);
  second[0].series_inductance = 10.0;
  second[1].series_inductance = 20.0;
  NetworkRows rows;
  for (std::size_t r = 0; r < 6; ++r) rows.diagonal(r) = 100.0;
  std::int32_t row = 1;
  fill_diagonals(row, first, rows);
  EXPECT_EQ(row, 3);
  fill_diagonals(row, second, rows);
  EXPECT_EQ(row, 5);
  EXPECT_EQ(rows.diagonal(1), 1.0);   // set, not added
  EXPECT_EQ(rows.diagonal(2), 0.75);  // node: compliance plus wall admittance
  EXPECT_EQ(rows.diagonal(3), 12.0);  // both halves of the shared junction
  EXPECT_EQ(rows.diagonal(5), 20.0);
}

TEST(AdvanceHistories, TrapezoidalCompanionOfAnInductance) {
  // With a constant flow i through L the history alternates around 2 L i
  // by the rule h <- 2 L i - h, starting from 0.
  std::vector<ElementRecord> records(2);
  records[0].series_inductance = 3.0;
  NetworkRows rows;
  rows.solution(1) = 2.0;
  std::int32_t row = 1;
  advance_histories(row, records, rows);
  EXPECT_EQ(records[0].series_history, 12.0);
  EXPECT_EQ(rows.rhs(1), 12.0);
  row = 1;
  advance_histories(row, records, rows);
  EXPECT_EQ(records[0].series_history, 0.0);
}

// The tract rows in vector lanes against the records taken one at a time
// through the chain helpers, after a running synthesis has put history in
// every record and a solution in every row: every width, and tracts that
// fill whole vectors or leave records past them.
TEST(TractRows, EveryWidthFillsExactlyWhatTheRecordsOneByOneGive) {
  for (const VectorWidth width : available_vector_widths()) {
    for (const std::int32_t sections : {1, 2, 7, 8, 9, 17, 40}) {
      SimulationState state = testing::uniform_state(sections, 2.0f, 0.1f);
      std::vector<TubeSection> targets(static_cast<std::size_t>(sections), {2.0f, 1.5f});
      for (int k = 0; k < 60; ++k) {
        targets[static_cast<std::size_t>(k % sections)].area = 0.5f + 0.05f * static_cast<float>(k);
        simulation_step(state, k % 40 < 15 ? 0.25f : 0.05f, targets);
      }
      TractElements expected_records = state.tract_elements;
      NetworkRows expected_rows = state.system_rows;
      inlet_diagonal(3, expected_records[0], expected_rows);
      inlet_history(3, expected_records[0], expected_rows);
      for (std::size_t i = 1; i < expected_records.size(); ++i) {
        const std::size_t node = 2 * i + 2;
        expected_rows.diagonal(node) = node_diagonal(expected_records[i]);
        expected_rows.diagonal(node + 1) = series_diagonal(expected_records[i]);
        expected_rows.rhs(node) = node_history(expected_records[i], expected_rows.solution(node));
        expected_rows.rhs(node + 1) =
            series_history(expected_records[i], expected_rows.solution(node + 1));
      }

      fill_tract_diagonals(state.tract_elements, state.system_rows, width);
      advance_tract_histories(state.tract_elements, state.system_rows, width);
      const auto label = [&] {
        return ::testing::Message() << sections << " sections, width " << static_cast<int>(width);
      };
      for (std::size_t r = 3; r < state.system_rows.count; ++r) {
        EXPECT_EQ(state.system_rows.diagonal(r), expected_rows.diagonal(r))
            << label() << ", row " << r;
        EXPECT_EQ(state.system_rows.rhs(r), expected_rows.rhs(r)) << label() << ", row " << r;
      }
      for (std::size_t j = 0; j < expected_records.size(); ++j) {
        const ElementRecord lanes = state.tract_elements.record(j);
        const ElementRecord one_by_one = expected_records.record(j);
        EXPECT_EQ(lanes.series_history, one_by_one.series_history) << label() << ", record " << j;
        EXPECT_EQ(lanes.shunt_history, one_by_one.shunt_history) << label() << ", record " << j;
        EXPECT_EQ(lanes.wall_inertance_history, one_by_one.wall_inertance_history)
            << label() << ", record " << j;
        EXPECT_EQ(lanes.wall_stiffness_history, one_by_one.wall_stiffness_history)
            << label() << ", record " << j;
      }
    }
  }
}

}  // namespace
}  // namespace tractus::synthesis
