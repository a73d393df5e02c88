// The tridiagonal solution, the flow-dependent resistances and the
// simulation step of one output sample.
#include "network_solution.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "area_update.hpp"
#include "decimation_filter.hpp"
#include "nasal_branch.hpp"
#include "network_elements.hpp"
#include "noise_source.hpp"
#include "simulation_state.hpp"
#include "synthesis_constants.hpp"
#include "tube_elements.hpp"

namespace tractus::synthesis {
namespace {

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

TEST(FillDiagonals, SecondChainAddsToTheSharedJunction) {
  std::vector<ElementRecord> first(2);
  first[0].series_resistance = 1.0;
  first[1].series_resistance = 2.0;
  first[1].shunt_capacitance = 0.25;
  first[1].wall_admittance = 0.5;
  std::vector<ElementRecord> second(2);
  second[0].series_inductance = 10.0;
  second[1].series_inductance = 20.0;
  std::vector<SystemRow> rows(6, SystemRow{0, 100.0, 0, 0, 0});
  std::int32_t row = 1;
  fill_diagonals(row, first, rows);
  EXPECT_EQ(row, 3);
  fill_diagonals(row, second, rows);
  EXPECT_EQ(row, 5);
  EXPECT_EQ(rows[1].diagonal, 1.0);   // set, not added
  EXPECT_EQ(rows[2].diagonal, 0.75);  // node: compliance plus wall admittance
  EXPECT_EQ(rows[3].diagonal, 12.0);  // both halves of the shared junction
  EXPECT_EQ(rows[5].diagonal, 20.0);
}

TEST(AdvanceHistories, TrapezoidalCompanionOfAnInductance) {
  // With a constant flow i through L the history alternates around 2 L i
  // by the rule h <- 2 L i - h, starting from 0.
  std::vector<ElementRecord> records(2);
  records[0].series_inductance = 3.0;
  std::vector<SystemRow> rows(4);
  rows[1].solution = 2.0;
  std::int32_t row = 1;
  advance_histories(row, records, rows);
  EXPECT_EQ(records[0].series_history, 12.0);
  EXPECT_EQ(rows[1].rhs, 12.0);
  row = 1;
  advance_histories(row, records, rows);
  EXPECT_EQ(records[0].series_history, 0.0);
}

// A state initialised for a uniform tract of `sections` sections.
SimulationState uniform_state(std::int32_t sections, float area, float glottal_area) {
  SimulationState state;
  init_simulation(state, sections, glottal_area,
                  std::vector<TubeSection>(static_cast<std::size_t>(sections), {area, 1.0f}));
  return state;
}

TEST(SetFlowResistances, FlowBalancesTheLungPressure) {
  SimulationState state = uniform_state(5, 2.0f, 0.1f);
  state.tract_sections[2].area = 0.3f;
  find_constriction(state.tract_sections, state.constriction);
  compute_elements(ChainKind::glottal, state.coefficients, std::span(&state.glottis, 1),
                   state.glottis_elements);
  update_tract_elements(state);
  const double glottal_viscous =
      state.glottis_elements[0].series_resistance + state.glottis_elements[1].series_resistance;
  const double outlet_before = state.glottis_elements[1].series_resistance;

  const double flow = set_flow_resistances(state);
  const DerivedCoefficients& c = state.coefficients;
  const double glottal_area = 0.1f;
  const double constriction_area = 0.3f;
  const double ig = 1.0 / (glottal_area * glottal_area);
  const double ic = 1.0 / (constriction_area * constriction_area);
  const double constriction_viscous = 2.0 * 1.0 * c.viscous_factor * ic;
  const double kinetic = (ig + ic) * c.kinetic_factor;
  const double viscous = glottal_viscous + constriction_viscous;
  EXPECT_GT(flow, 0.0);
  EXPECT_NEAR(kinetic * flow * flow + viscous * flow, lung_pressure_cgs(), 1e-9);
  EXPECT_NEAR(state.glottis_elements[1].series_resistance,
              outlet_before + flow * c.kinetic_factor * ig, 1e-9);
  EXPECT_NEAR(state.tract_elements.series_resistance[3],
              flow * c.kinetic_factor * ic + constriction_viscous, 1e-9);
}

TEST(SimulationStep, SourceResistanceAndLipEndConstriction) {
  SimulationState state = uniform_state(4, 2.0f, 0.1f);
  std::vector<TubeSection> targets(4, {2.0f, 1.0f});
  targets[3].area = 0.5f;  // narrowest at the lips
  simulation_step(state, 0.1f, targets);
  EXPECT_EQ(state.constriction.index, 3);
  const ElementRecord& inlet = state.glottis_elements[0];
  EXPECT_DOUBLE_EQ(state.system_rows[1].diagonal,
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
  const double lip_flow = state.system_rows[2 * 8 + 3].solution;
  compute_elements(ChainKind::glottal, state.coefficients, std::span(&state.glottis, 1),
                   state.glottis_elements);
  const double quasi_static_flow = set_flow_resistances(state);
  EXPECT_NEAR(lip_flow, quasi_static_flow, 0.02 * quasi_static_flow);
  EXPECT_GT(early_peak, 0.0);
  EXPECT_LT(late_peak, 0.01 * early_peak);
}

// With the mouth shut and the port open the steady flow leaves through the
// nostrils. At 0 Hz the network passes it through its resistances alone, so
// it is the quasi-static flow only if the nose's narrowest passage carries
// the kinetic resistance of the flow through it, as the quasi-static flow
// counts it (here the port, as narrow as the glottis, so that it halves the
// flow). The network also has the viscous resistance of every section and
// the nose's heat loss, which the quasi-static flow leaves out: they take a
// few percent.
// The heat loss of a nasal section is the analysis' nasal shunt
// conductance, k_heat sqrt(A) l times the nasal loss factor, at the one
// frequency the network takes it at.
TEST(NasalBranch, HeatLossIsTheAnalysisNasalConductanceAtItsFrequency) {
  SimulationState state = uniform_state(17, 3.0f, 0.1f);
  const std::vector<TubeSection> nostrils_first{
      {0.8f, 2.0f}, {2.5f, 3.0f}, {3.0f, 3.0f}, {1.5f, 2.0f}};
  init_nasal_branch(state, nostrils_first, 0.5f);
  advance_nasal_port(state.nasal, state.coefficients);
  const analysis::AcousticConfig config;
  const double k_heat = analysis::derive_constants(config).k_heat;
  ASSERT_EQ(state.nasal.heat_conductance.size(), state.nasal.sections.size());
  for (std::size_t i = 0; i < state.nasal.sections.size(); ++i) {
    const TubeSection s = state.nasal.sections[i];
    const double expected = static_cast<double>(config.nasal_loss_factor) * k_heat *
                            std::sqrt(static_cast<double>(s.area)) * s.length *
                            std::sqrt(nasal_loss_frequency_hz);
    EXPECT_NEAR(state.nasal.heat_conductance[i], expected, 1e-6 * expected) << "section " << i;
  }
}

// The constriction's noise source takes the share of the flow that passes
// it: in front of the junction the nose's narrowest passage (here the port)
// takes its part by area; behind the junction all the flow passes.
TEST(SetFlowResistances, SharesTheFlowInFrontOfTheJunctionWithTheNose) {
  constexpr std::int32_t sections = 17;
  const std::vector<TubeSection> nostrils_first{
      {0.8f, 2.0f}, {2.5f, 3.0f}, {3.0f, 3.0f}, {1.5f, 2.0f}};
  struct Case {
    std::int32_t narrow;
    double share;
  };
  const std::int32_t coupling = nasal_coupling_sections(sections);
  for (const Case c : {Case{sections - 2, 0.2 / (0.2 + 0.5)}, Case{coupling, 0.2 / (0.2 + 0.5)},
                       Case{coupling - 1, 1.0}, Case{2, 1.0}}) {
    SimulationState state = uniform_state(sections, 3.0f, 0.1f);
    init_nasal_branch(state, nostrils_first, 0.5f);
    state.tract_sections[static_cast<std::size_t>(c.narrow)].area = 0.2f;
    find_constriction(state.tract_sections, state.constriction);
    compute_elements(ChainKind::glottal, state.coefficients, std::span(&state.glottis, 1),
                     state.glottis_elements);
    update_tract_elements(state);
    (void)set_flow_resistances(state);
    EXPECT_NEAR(state.nasal.oral_flow_share, c.share, 1e-7) << "narrow section " << c.narrow;
  }
}

TEST(SimulationStep, SteadyFlowThroughTheNoseIsTheQuasiStaticFlow) {
  constexpr std::int32_t sections = 17;
  constexpr float glottal_area = 0.1f;
  SimulationState state = uniform_state(sections, 3.0f, glottal_area);
  const std::vector<TubeSection> nostrils_first{
      {0.8f, 2.0f}, {2.5f, 3.0f}, {3.0f, 3.0f}, {1.5f, 2.0f}};
  init_nasal_branch(state, nostrils_first, glottal_area);
  std::vector<TubeSection> targets(sections, {3.0f, 1.0f});
  targets.back().area = 0.0f;  // the lips shut
  for (int k = 0; k < 3000; ++k) {
    ASSERT_TRUE(std::isfinite(simulation_step(state, glottal_area, targets)));
  }
  const double nostril_flow = state.nasal.rows[state.nasal.rows.size() - 2].solution;
  compute_elements(ChainKind::glottal, state.coefficients, std::span(&state.glottis, 1),
                   state.glottis_elements);
  const double quasi_static_flow = set_flow_resistances(state);
  EXPECT_NEAR(nostril_flow, quasi_static_flow, 0.05 * quasi_static_flow);
}

}  // namespace
}  // namespace tractus::synthesis

namespace tractus::synthesis {
namespace {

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
      const double plain_flow = plain.system_rows[lip_row].solution;
      peak = std::max(peak, std::abs(plain_flow));
      largest_difference =
          std::max(largest_difference, std::abs(quick.system_rows[lip_row].solution - plain_flow));
    }
    ASSERT_GT(peak, 0.0);
    EXPECT_LE(largest_difference, 1e-13 * peak) << sections << " sections";
  }
}

}  // namespace
}  // namespace tractus::synthesis

namespace tractus::synthesis {
namespace {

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
      for (std::size_t r = 0; r < fresh.system_rows.size(); ++r) {
        ASSERT_EQ(resting.system_rows[r].solution, fresh.system_rows[r].solution)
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

// One output sample with every stage of every step taken in turn: move,
// elements, flow resistances, noise, fill, sweep, back substitution,
// radiated value, decimation.
double stage_by_stage_sample(SimulationState& state, float glottal_area,
                             std::span<const TubeSection> targets) {
  compute_increments(state, glottal_area, targets);
  const std::int32_t last_row = 2 * state.section_count + 4;
  std::span<SystemRow> rows = state.system_rows;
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
    rows[1].diagonal = state.source_resistance + rows[1].diagonal;
    row = 1;
    advance_histories(row, state.glottis_elements, rows);
    SystemRow& radiation_row = rows[static_cast<std::size_t>(last_row)];
    state.radiation_history =
        2.0 * (state.radiation_inductance_term * radiation_row.solution) + state.radiation_history;
    radiation_row.rhs = -state.radiation_history;
    TractElements& tract = state.tract_elements;
    fill_diagonals(row, tract, rows);
    row = 1 + 2;
    advance_histories(row, tract, rows);
    network_forward_sweep(last_row, rows);
    radiation_row.solution = radiation_row.sweep_sum / radiation_row.continuant;
    network_back_substitution(last_row - 1, rows);
    const double lip_flow = -rows[static_cast<std::size_t>(last_row - 1)].solution;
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
  // Both vector forms of the step where the processor has wide vectors;
  // tracts whose row counts leave one and three rows past the full vectors.
  std::vector<bool> vector_forms{false};
  if (wide_section_batch_available()) vector_forms.push_back(true);
  for (const bool wide : vector_forms) {
    for (const std::int32_t sections : {1, 2, 5, 17, 40}) {
      SimulationState step_state = uniform_state(sections, 1.0f, 0.05f);
      step_state.wide_vectors = wide;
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
            << sections << " sections, wide " << wide << ", sample " << k;
        for (std::size_t r = 0; r < stage_state.system_rows.size(); ++r) {
          ASSERT_EQ(step_state.system_rows[r].solution, stage_state.system_rows[r].solution)
              << sections << " sections, wide " << wide << ", sample " << k << ", row " << r;
        }
        ASSERT_EQ(step_state.random.state(), stage_state.random.state());
      }
    }
  }
}

}  // namespace
}  // namespace tractus::synthesis

namespace tractus::synthesis {
namespace {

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

}  // namespace
}  // namespace tractus::synthesis
