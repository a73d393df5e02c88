// The simulation step of one output sample.
#include "network_solution.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "area_update.hpp"
#include "decimation_filter.hpp"
#include "flow_resistances.hpp"
#include "network_elements.hpp"
#include "network_rows.hpp"
#include "noise_source.hpp"
#include "simulation_fixture.hpp"
#include "tridiagonal_kernels.hpp"
#include "vector_width.hpp"

namespace tractus::synthesis {
namespace {

using testing::uniform_state;

TEST(SimulationStep, SourceResistanceAndLipEndConstriction) {
  SimulationState state = uniform_state(4, 2.0f, 0.1f);
  std::vector<TubeSection> targets(4, {2.0f, 1.0f});
  targets[3].area = 0.5f;  // narrowest at the lips
  simulation_step(state, 0.1f, targets);
  EXPECT_EQ(state.constriction.index, 3);
  const ElementRecord& inlet = state.glottis_elements[0];
  EXPECT_DOUBLE_EQ(state.system_rows.diagonal(1),
                   state.source_resistance + (inlet.series_inductance + inlet.series_resistance));
  // The lip-end junction carries the whole resistance of the last section.
  const double viscous = 2.0 * (1.0 * state.coefficients.viscous_factor / (0.5 * 0.5));
  EXPECT_GT(state.tract_elements.series_resistance[4], viscous);
}

TEST(SimulationStep, DrawsTwoRandomValuesPerSimulationStep) {
  SimulationState state = uniform_state(3, 2.0f, 0.1f);
  RandomSequence reference = state.random;
  const std::vector<TubeSection> targets(3, {2.0f, 1.0f});
  for (int k = 0; k < 10; ++k) simulation_step(state, 0.1f, targets);
  for (int i = 0; i < 60; ++i) reference.next();
  EXPECT_EQ(state.random.state(), reference.state());
}

TEST(SimulationStep, SteadyTractSettlesToAConstantFlow) {
  SimulationState state = uniform_state(8, 3.0f, 0.1f);
  const std::vector<TubeSection> targets(8, {3.0f, 2.0f});
  double early_peak = 0.0;
  double late_peak = 0.0;
  for (int k = 0; k < 3000; ++k) {
    const double out = simulation_step(state, 0.1f, targets);
    ASSERT_TRUE(std::isfinite(out));
    if (k < 300) early_peak = std::max(early_peak, std::abs(out));
    if (k >= 2500) late_peak = std::max(late_peak, std::abs(out));
  }
  // At 0 Hz the inductances and the walls drop out: the lip flow is the
  // steady flow through the resistances, which the quasi-static flow solves.
  const double lip_flow = state.system_rows.solution(2 * 8 + 3);
  compute_elements(ChainKind::glottal, state.coefficients, std::span(&state.glottis, 1),
                   state.glottis_elements);
  const double quasi_static_flow = set_flow_resistances(state);
  EXPECT_NEAR(lip_flow, quasi_static_flow, 0.02 * quasi_static_flow);
  EXPECT_GT(early_peak, 0.0);
  EXPECT_LT(late_peak, 0.01 * early_peak);
}

}  // namespace
}  // namespace tractus::synthesis

namespace tractus::synthesis {
namespace {

// The quick forms against the plain formulas on the lip flow, the solution
// of the network in double precision, before the single-precision rounding
// of the radiated value hides a difference: a tract that moves between two
// shapes at every step, and a pulsing glottis.
TEST(SimulationStep, QuickFormsStayWithinRoundingOfThePlainFormsWhileTheTractMoves) {
  for (const std::int32_t sections : {17, 40}) {
    std::vector<TubeSection> targets(static_cast<std::size_t>(sections), {1.0f, 17.5f / sections});
    SimulationState quick = uniform_state(sections, 1.0f, 0.05f);
    SimulationState plain = uniform_state(sections, 1.0f, 0.05f);
    const std::size_t lip_row = 2 * static_cast<std::size_t>(sections) + 3;
    double peak = 0.0;
    double largest_difference = 0.0;
    for (int k = 0; k < 3000; ++k) {
      const double mix = 0.5 - 0.5 * std::cos(k * 0.003);
      for (std::int32_t i = 0; i < sections; ++i) {
        const double x = static_cast<double>(i) / (sections - 1);
        targets[static_cast<std::size_t>(i)].area =
            static_cast<float>((1.0 - mix) * (0.6 + 6.0 * x * x) + mix * (5.0 - 4.75 * x));
      }
      const float glottal_area = k % 80 < 30 ? 0.05f + 0.01f * (k % 80) : 0.05f;
      simulation_step<Arithmetic::quick>(quick, glottal_area, targets);
      simulation_step<Arithmetic::plain>(plain, glottal_area, targets);
      const double plain_flow = plain.system_rows.solution(lip_row);
      peak = std::max(peak, std::abs(plain_flow));
      largest_difference =
          std::max(largest_difference, std::abs(quick.system_rows.solution(lip_row) - plain_flow));
    }
    ASSERT_GT(peak, 0.0);
    EXPECT_LE(largest_difference, 1e-13 * peak) << sections << " sections";
  }
}

}  // namespace
}  // namespace tractus::synthesis

namespace tractus::synthesis {
namespace {

// A tract that moves for a few samples and then rests skips the section
// updates and keeps its elements. The same steps with every element
// computed afresh at every step must give the same samples and solutions
// bit for bit, with the narrowest section (whose junction the flow
// resistances overwrite) first, inside and at the lips.
TEST(SimulationStep, RestingTractGivesExactlyWhatFreshElementsGive) {
  constexpr std::int32_t sections = 6;
  for (const std::size_t narrowest : {std::size_t{0}, std::size_t{3}, std::size_t{5}}) {
    std::vector<TubeSection> targets(sections, {2.0f, 1.0f});
    targets[narrowest].area = 0.3f;
    SimulationState resting = uniform_state(sections, 2.5f, 0.1f);
    SimulationState fresh = uniform_state(sections, 2.5f, 0.1f);
    for (int k = 0; k < 60; ++k) {
      const float glottal_area = k % 20 < 8 ? 0.1f + 0.02f * (k % 20) : 0.1f;
      forget_section_elements(fresh);
      const double expected = simulation_step(fresh, glottal_area, targets);
      ASSERT_EQ(simulation_step(resting, glottal_area, targets), expected)
          << "narrowest " << narrowest << ", sample " << k;
      for (std::size_t r = 0; r < fresh.system_rows.count; ++r) {
        ASSERT_EQ(resting.system_rows.solution(r), fresh.system_rows.solution(r))
            << "narrowest " << narrowest << ", sample " << k << ", row " << r;
      }
    }
    // The targets are reached within the first few samples.
    EXPECT_TRUE(resting.tract_resting) << "narrowest " << narrowest;
    // Without the flow resistances written over it, the junction after the
    // constriction holds its sum of halves again.
    advance_sections(resting);
    update_tract_elements(resting);
    forget_section_elements(fresh);
    advance_sections(fresh);
    update_tract_elements(fresh);
    for (std::size_t j = 0; j < fresh.tract_elements.size(); ++j) {
      EXPECT_EQ(resting.tract_elements.series_resistance[j],
                fresh.tract_elements.series_resistance[j])
          << "narrowest " << narrowest << ", record " << j;
    }
  }
}

// Sections that moved at an advance without an element update, then
// rested at the next: the update must still take the move.
TEST(UpdateTractElements, TakesAMoveMadeBeforeTheLatestRestingAdvance) {
  SimulationState state = uniform_state(4, 2.0f, 0.1f);
  const std::vector<TubeSection> resting_targets(4, {2.0f, 1.0f});
  simulation_step(state, 0.1f, resting_targets);
  std::vector<TubeSection> moved_targets = resting_targets;
  moved_targets[1].area = 0.6f;
  compute_increments(state, 0.1f, moved_targets);
  advance_sections(state);
  const std::vector<TubeSection> moved_sections = state.tract_sections;
  compute_increments(state, 0.1f, moved_sections);
  advance_sections(state);
  ASSERT_TRUE(state.tract_resting);
  update_tract_elements(state);
  std::vector<ElementRecord> expected(5);
  compute_elements(ChainKind::tract, state.coefficients, moved_sections, expected);
  for (std::size_t j = 0; j < expected.size(); ++j) {
    EXPECT_EQ(state.tract_elements.series_resistance[j], expected[j].series_resistance) << j;
    EXPECT_EQ(state.tract_elements.shunt_capacitance[j], expected[j].shunt_capacitance) << j;
  }
}

}  // namespace
}  // namespace tractus::synthesis

namespace tractus::synthesis {
namespace {

// The tract's rows record by record, row by row, from row 3 on.
void fill_tract_rows_one_by_one(TractElements& tract, NetworkRows& rows) {
  inlet_diagonal(3, tract[0], rows);
  inlet_history(3, tract[0], rows);
  for (std::size_t i = 1; i < tract.size(); ++i) {
    const std::size_t node = 2 * i + 2;
    rows.diagonal(node) = node_diagonal(tract[i]);
    rows.diagonal(node + 1) = series_diagonal(tract[i]);
    rows.rhs(node) = node_history(tract[i], rows.solution(node));
    rows.rhs(node + 1) = series_history(tract[i], rows.solution(node + 1));
  }
}

// One output sample with every stage of every step taken in turn: move,
// elements, flow resistances, noise, fill, sweep, back substitution,
// radiated value, decimation.
double stage_by_stage_sample(SimulationState& state, float glottal_area,
                             std::span<const TubeSection> targets) {
  compute_increments(state, glottal_area, targets);
  const auto last_row = 2 * static_cast<std::size_t>(state.section_count) + 4;
  NetworkRows& rows = state.system_rows;
  double result = 0.0;
  for (std::int32_t step = 0; step < state.coefficients.substeps; ++step) {
    advance_glottis(state);
    advance_sections(state);
    compute_elements(ChainKind::glottal, state.coefficients, std::span(&state.glottis, 1),
                     state.glottis_elements);
    update_tract_elements(state);
    const NoiseDraw noise = draw_noise(state);
    place_noise_sources(state, set_flow_resistances(state), noise);
    std::int32_t row = 1;
    fill_diagonals(row, state.glottis_elements, rows);
    rows.diagonal(1) = state.source_resistance + rows.diagonal(1);
    row = 1;
    advance_histories(row, state.glottis_elements, rows);
    state.radiation_history =
        2.0 * (state.radiation_inductance_term * rows.solution(last_row)) + state.radiation_history;
    rows.rhs(last_row) = -state.radiation_history;
    fill_tract_rows_one_by_one(state.tract_elements, rows);
    network_forward_sweep(last_row, rows);
    rows.solution(last_row) = rows.sweep_sum(last_row) / rows.continuant(last_row);
    network_back_substitution(static_cast<std::int32_t>(last_row) - 1, rows);
    const double lip_flow = -rows.solution(last_row - 1);
    const double change = lip_flow - state.previous_lip_flow;
    state.previous_lip_flow = lip_flow;
    const bool emit = step == state.coefficients.substeps - 1;
    const double filtered = decimation_filter(
        state.decimation, emit, static_cast<float>(change * state.coefficients.output_factor));
    if (emit) result = filtered;
  }
  return result;
}

// The simulation step takes its stages in a different order, so that long
// computations overlap; it must give exactly the samples, solutions and
// random sequence of the stages taken in turn, for a tract that moves and
// then rests.
TEST(SimulationStep, GivesExactlyWhatTheStagesTakenInTurnGive) {
  // Every vector form of the step this processor runs; tracts whose row
  // counts leave one and three rows past the full vectors.
  for (const VectorWidth width : available_vector_widths()) {
    const int width_index = static_cast<int>(width);
    for (const std::int32_t sections : {1, 2, 5, 17, 40}) {
      SimulationState step_state = uniform_state(sections, 1.0f, 0.05f);
      step_state.vector_width = width;
      SimulationState stage_state = uniform_state(sections, 1.0f, 0.05f);
      std::vector<TubeSection> targets(static_cast<std::size_t>(sections), {1.0f, 1.0f});
      for (int k = 0; k < 200; ++k) {
        if (k < 120) {
          for (std::int32_t i = 0; i < sections; ++i) {
            targets[static_cast<std::size_t>(i)].area =
                static_cast<float>(1.0 + 0.8 * std::sin(0.05 * k + i));
          }
        }
        const float glottal_area = k % 50 < 20 ? 0.05f + 0.01f * (k % 50) : 0.05f;
        const double expected = stage_by_stage_sample(stage_state, glottal_area, targets);
        ASSERT_EQ(simulation_step(step_state, glottal_area, targets), expected)
            << sections << " sections, vector width " << width_index << ", sample " << k;
        for (std::size_t r = 0; r < stage_state.system_rows.count; ++r) {
          ASSERT_EQ(step_state.system_rows.solution(r), stage_state.system_rows.solution(r))
              << sections << " sections, vector width " << width_index << ", sample " << k
              << ", row " << r;
        }
        ASSERT_EQ(step_state.random.state(), stage_state.random.state());
      }
    }
  }
}

}  // namespace
}  // namespace tractus::synthesis
