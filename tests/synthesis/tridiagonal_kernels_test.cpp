// The tridiagonal kernels: the forward sweep alone and carried along the
// filling of the tract rows, and the back substitution in its plain and
// quick forms.
#include "tridiagonal_kernels.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "network_rows.hpp"
#include "network_solution.hpp"
#include "simulation_fixture.hpp"

namespace tractus::synthesis {
namespace {

using testing::uniform_state;

TEST(NetworkSolution, SweepAndBackSubstitutionSolveTheLadderSystem) {
  constexpr std::int32_t row_count = 12;
  std::vector<SystemRow> rows(row_count + 1);
  rows[0].sweep_sum = 7.5;  // the boundary value x_0
  rows[0].continuant = 1.0;
  for (std::int32_t r = 1; r <= row_count; ++r) {
    rows[static_cast<std::size_t>(r)].diagonal = 0.3 + 0.7 * ((r * 37) % 11);
    rows[static_cast<std::size_t>(r)].rhs = std::sin(r * 1.3) * 4.0;
  }
  network_forward_sweep(row_count, rows);
  rows[row_count].solution = rows[row_count].sweep_sum / rows[row_count].continuant;
  network_back_substitution(row_count - 1, rows);
  for (std::size_t r = 1; r <= row_count; ++r) {
    const double before = r == 1 ? 7.5 : rows[r - 1].solution;
    const double after = r == row_count ? 0.0 : rows[r + 1].solution;
    EXPECT_NEAR(-before + rows[r].diagonal * rows[r].solution + after, rows[r].rhs, 1e-9)
        << "row " << r;
  }
}

TEST(NetworkBackSubstitution, ReciprocalFormStaysWithinRoundingOfPlainDivision) {
  // A system as it stands in a running synthesis of 17 sections.
  SimulationState state = uniform_state(17, 3.0f, 0.1f);
  const std::vector<TubeSection> targets(17, {3.0f, 1.0f});
  for (int k = 0; k < 200; ++k) simulation_step(state, k % 50 < 20 ? 0.3f : 0.05f, targets);
  const std::int32_t last_row = 2 * 17 + 4;
  std::vector<SystemRow> plain = state.system_rows;
  for (auto r = static_cast<std::size_t>(last_row - 1); r >= 1; --r) {
    plain[r].solution = (plain[r].sweep_sum - plain[r + 1].solution * plain[r - 1].continuant) /
                        plain[r].continuant;
  }
  std::vector<SystemRow> reformulated = state.system_rows;
  network_back_substitution(last_row - 1, reformulated);
  for (std::size_t r = 1; r < static_cast<std::size_t>(last_row); ++r) {
    EXPECT_NEAR(reformulated[r].solution, plain[r].solution,
                1e-12 * std::abs(plain[r].solution) + 1e-12)
        << "row " << r;
  }
}

// The quick back substitution takes the rows two at a time; row by row, on
// systems of every chain length parity and of a tract in mid-transition,
// it must stay within rounding of plain division.
TEST(NetworkBackSubstitution, RowPairsStayWithinRoundingOfPlainDivisionWhileTheTractMoves) {
  for (const std::int32_t sections : {1, 2, 6, 40}) {
    SimulationState state = uniform_state(sections, 3.0f, 0.1f);
    std::vector<TubeSection> targets(static_cast<std::size_t>(sections), {3.0f, 1.0f});
    for (int k = 0; k < 150; ++k) {
      for (std::int32_t i = 0; i < sections; ++i) {
        targets[static_cast<std::size_t>(i)].area =
            static_cast<float>(1.5 + 1.2 * std::sin(0.07 * k + 0.5 * i));
      }
      simulation_step(state, k % 50 < 20 ? 0.3f : 0.05f, targets);
    }
    for (const std::int32_t last_row : {2 * sections + 3, 2 * sections + 2}) {
      std::vector<SystemRow> plain = state.system_rows;
      network_back_substitution<Arithmetic::plain>(last_row, plain);
      std::vector<SystemRow> quick = state.system_rows;
      network_back_substitution<Arithmetic::quick>(last_row, quick);
      for (std::size_t r = 1; r <= static_cast<std::size_t>(last_row); ++r) {
        EXPECT_NEAR(quick[r].solution, plain[r].solution,
                    1e-12 * std::abs(plain[r].solution) + 1e-12)
            << sections << " sections, last row " << last_row << ", row " << r;
      }
    }
  }
}

TEST(FillAndSweepTract, GivesExactlyWhatTheSeparatePassesGive) {
  // A system as it stands in a running synthesis, with history in every
  // record and a solution in every row.
  SimulationState state = uniform_state(9, 2.0f, 0.1f);
  std::vector<TubeSection> targets(9, {2.0f, 1.5f});
  targets[4].area = 0.4f;
  for (int k = 0; k < 120; ++k) simulation_step(state, k % 40 < 15 ? 0.25f : 0.05f, targets);
  const std::int32_t last_row = 2 * 9 + 4;
  std::int32_t row = 1;
  fill_diagonals(row, state.glottis_elements, state.system_rows);
  row = 1;
  advance_histories(row, state.glottis_elements, state.system_rows);

  TractElements separate_records = state.tract_elements;
  std::vector<SystemRow> separate_rows = state.system_rows;
  std::int32_t separate_row = row;
  fill_diagonals(separate_row, separate_records, separate_rows);
  separate_row = row;
  advance_histories(separate_row, separate_records, separate_rows);
  network_forward_sweep(last_row, separate_rows);

  fill_and_sweep_tract(row, state.tract_elements, state.system_rows);
  for (std::size_t r = 1; r <= static_cast<std::size_t>(last_row); ++r) {
    const SystemRow& fused = state.system_rows[r];
    const SystemRow& expected = separate_rows[r];
    EXPECT_EQ(fused.diagonal, expected.diagonal) << "row " << r;
    EXPECT_EQ(fused.rhs, expected.rhs) << "row " << r;
    EXPECT_EQ(fused.sweep_sum, expected.sweep_sum) << "row " << r;
    EXPECT_EQ(fused.continuant, expected.continuant) << "row " << r;
  }
  for (std::size_t j = 0; j < separate_records.size(); ++j) {
    const ElementRecord fused = state.tract_elements.record(j);
    const ElementRecord expected = separate_records.record(j);
    EXPECT_EQ(fused.series_history, expected.series_history) << "record " << j;
    EXPECT_EQ(fused.shunt_history, expected.shunt_history) << "record " << j;
    EXPECT_EQ(fused.wall_inertance_history, expected.wall_inertance_history) << "record " << j;
    EXPECT_EQ(fused.wall_stiffness_history, expected.wall_stiffness_history) << "record " << j;
  }
}

}  // namespace
}  // namespace tractus::synthesis
