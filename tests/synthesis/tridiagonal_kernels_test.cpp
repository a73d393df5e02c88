// The tridiagonal kernels: the forward sweep, with its continuants formed
// in one pass or carried beside other chains, and the back substitution in
// its plain and quick forms.
#include "tridiagonal_kernels.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "network_solution.hpp"
#include "simulation_fixture.hpp"
#include "vector_width.hpp"

namespace tractus::synthesis {
namespace {

using testing::uniform_state;

// A state of a running synthesis of a tract in mid-transition, with a
// solution in every row.
SimulationState moving_state(std::int32_t sections) {
  SimulationState state = uniform_state(sections, 3.0f, 0.1f);
  std::vector<TubeSection> targets(static_cast<std::size_t>(sections), {3.0f, 1.0f});
  for (int k = 0; k < 150; ++k) {
    for (std::int32_t i = 0; i < sections; ++i) {
      targets[static_cast<std::size_t>(i)].area =
          static_cast<float>(1.5 + 1.2 * std::sin(0.07 * k + 0.5 * i));
    }
    simulation_step(state, k % 50 < 20 ? 0.3f : 0.05f, targets);
  }
  return state;
}

TEST(NetworkSolution, SweepAndBackSubstitutionSolveTheLadderSystem) {
  for (const std::size_t row_count : {std::size_t{11}, std::size_t{12}}) {
    NetworkRows rows;
    rows.sweep_sum(0) = 7.5;  // the boundary value x_0
    rows.continuant(0) = 1.0;
    for (std::size_t r = 1; r <= row_count; ++r) {
      rows.diagonal(r) = 0.3 + 0.7 * static_cast<double>((r * 37) % 11);
      rows.rhs(r) = std::sin(static_cast<double>(r) * 1.3) * 4.0;
    }
    network_forward_sweep(row_count, rows);
    rows.solution(row_count) = rows.sweep_sum(row_count) / rows.continuant(row_count);
    network_back_substitution(static_cast<std::int32_t>(row_count) - 1, rows);
    for (std::size_t r = 1; r <= row_count; ++r) {
      const double before = r == 1 ? 7.5 : rows.solution(r - 1);
      const double after = r == row_count ? 0.0 : rows.solution(r + 1);
      EXPECT_NEAR(-before + rows.diagonal(r) * rows.solution(r) + after, rows.rhs(r), 1e-9)
          << row_count << " rows, row " << r;
    }
  }
}

TEST(NetworkBackSubstitution, ReciprocalFormStaysWithinRoundingOfPlainDivision) {
  // A system as it stands in a running synthesis of 17 sections.
  SimulationState state = uniform_state(17, 3.0f, 0.1f);
  const std::vector<TubeSection> targets(17, {3.0f, 1.0f});
  for (int k = 0; k < 200; ++k) simulation_step(state, k % 50 < 20 ? 0.3f : 0.05f, targets);
  const std::size_t last_row = 2 * 17 + 4;
  NetworkRows plain = state.system_rows;
  for (std::size_t r = last_row - 1; r >= 1; --r) {
    plain.solution(r) = (plain.sweep_sum(r) - plain.solution(r + 1) * plain.continuant(r - 1)) /
                        plain.continuant(r);
  }
  NetworkRows reformulated = state.system_rows;
  network_back_substitution(static_cast<std::int32_t>(last_row) - 1, reformulated);
  for (std::size_t r = 1; r < last_row; ++r) {
    EXPECT_NEAR(reformulated.solution(r), plain.solution(r),
                1e-12 * std::abs(plain.solution(r)) + 1e-12)
        << "row " << r;
  }
}

// The quick back substitution takes the rows two at a time; row by row, on
// systems of every chain length parity and of a tract in mid-transition,
// it must stay within rounding of plain division.
TEST(NetworkBackSubstitution, RowPairsStayWithinRoundingOfPlainDivisionWhileTheTractMoves) {
  for (const std::int32_t sections : {1, 2, 6, 40}) {
    const SimulationState state = moving_state(sections);
    for (const std::int32_t last_row : {2 * sections + 3, 2 * sections + 2}) {
      NetworkRows plain = state.system_rows;
      network_back_substitution<Arithmetic::plain>(last_row, plain);
      NetworkRows quick = state.system_rows;
      network_back_substitution<Arithmetic::quick>(last_row, quick);
      for (std::size_t r = 1; r <= static_cast<std::size_t>(last_row); ++r) {
        EXPECT_NEAR(quick.solution(r), plain.solution(r),
                    1e-12 * std::abs(plain.solution(r)) + 1e-12)
            << sections << " sections, last row " << last_row << ", row " << r;
      }
    }
  }
}

// The factors and offsets formed side by side in vector lanes, and the
// back substitution from them, against the quick form row by row: bit for
// bit, at every width, for tracts that fill whole vectors or leave rows
// past them.
TEST(BackSubstitute, GivesExactlyWhatTheQuickFormRowByRowGives) {
  for (const VectorWidth width : available_vector_widths()) {
    for (const std::int32_t sections : {1, 2, 6, 7, 17, 40}) {
      const SimulationState state = moving_state(sections);
      const std::size_t last_row = 2 * static_cast<std::size_t>(sections) + 4;
      NetworkRows row_by_row = state.system_rows;
      network_back_substitution<Arithmetic::quick>(static_cast<std::int32_t>(last_row) - 1,
                                                   row_by_row);
      NetworkRows paired = state.system_rows;
      form_back_factors(last_row, paired, width);
      back_substitute(last_row, paired);
      for (std::size_t r = 1; r < last_row; ++r) {
        EXPECT_EQ(paired.solution(r), row_by_row.solution(r))
            << sections << " sections, width " << static_cast<int>(width) << ", row " << r;
      }
    }
  }
}

// The continuants of a step carried halfway beside the back substitution
// of the step before and the rest ahead of the sums of its own sweep give
// exactly the continuants and sums of the sweep in one pass, and leave the
// back substitution they ride along with as it is.
TEST(ContinuantChain, CarriedBesideOtherChainsGivesExactlyTheSweepInOnePass) {
  for (const std::int32_t sections : {1, 2, 5, 17, 40}) {
    const SimulationState state = moving_state(sections);
    const std::size_t last_row = 2 * static_cast<std::size_t>(sections) + 4;
    NetworkRows one_pass = state.system_rows;
    network_forward_sweep(last_row, one_pass);

    NetworkRows carried = state.system_rows;
    form_back_factors(last_row, carried);
    NetworkRows alone = carried;
    back_substitute(last_row, alone);
    ContinuantChain chain = start_continuants(last_row, carried);
    back_substitute(last_row, carried, &chain);
    for (std::size_t r = 1; r < last_row; ++r) {
      ASSERT_EQ(carried.solution(r), alone.solution(r)) << sections << " sections, row " << r;
    }
    sweep_right_hand_sides(last_row, carried, chain);
    for (std::size_t r = 1; r <= last_row; ++r) {
      EXPECT_EQ(carried.continuant(r), one_pass.continuant(r))
          << sections << " sections, row " << r;
      EXPECT_EQ(carried.sweep_sum(r), one_pass.sweep_sum(r)) << sections << " sections, row " << r;
    }
  }
}

}  // namespace
}  // namespace tractus::synthesis
