// The simulation step with the nasal branch.
#include "nasal_step.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "flow_resistances.hpp"
#include "nasal_branch.hpp"
#include "network_elements.hpp"
#include "network_solution.hpp"
#include "simulation_fixture.hpp"

namespace tractus::synthesis {
namespace {

using testing::uniform_state;

// With the mouth shut and the port open the steady flow leaves through the
// nostrils. At 0 Hz the network passes it through its resistances alone, so
// it is the quasi-static flow only if the nose's narrowest passage carries
// the kinetic resistance of the flow through it, as the quasi-static flow
// counts it (here the port, as narrow as the glottis, so that it halves the
// flow). The network also has the viscous resistance of every section and
// the nose's heat loss, which the quasi-static flow leaves out: they take a
// few percent.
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

// Putting the shut branch into the network and taking it out again leave
// the tract's state as it is: a shut port passes no sound, so the nasal
// step solves the tract as the oral step does, to within rounding (it
// eliminates the series branch at the junction as two halves and the
// junction node), and the oral step after it goes on from that state. The
// samples before the branch comes in are those of the oral network, bit for
// bit.
TEST(NasalStep, TheShutBranchComesInAndGoesOutWithoutDisturbingTheTract) {
  const std::vector<TubeSection> nostrils_first{
      {0.8f, 2.0f}, {2.5f, 3.0f}, {3.0f, 3.0f}, {1.5f, 2.0f}};
  for (const std::int32_t sections : {2, 17, 40}) {
    std::vector<TubeSection> targets(static_cast<std::size_t>(sections), {1.0f, 17.5f / sections});
    SimulationState oral = uniform_state(sections, 1.0f, 0.05f);
    SimulationState nasal = uniform_state(sections, 1.0f, 0.05f);
    init_nasal_branch(nasal, nostrils_first, 0.0f);
    ASSERT_FALSE(nasal.nasal.on);
    const std::size_t lip_row = 2 * static_cast<std::size_t>(sections) + 3;
    double peak = 0.0;
    double largest_difference = 0.0;
    for (int k = 0; k < 600; ++k) {
      const double mix = 0.5 - 0.5 * std::cos(k * 0.01);
      for (std::int32_t i = 0; i < sections; ++i) {
        const double x = sections > 1 ? static_cast<double>(i) / (sections - 1) : 0.0;
        targets[static_cast<std::size_t>(i)].area =
            static_cast<float>((1.0 - mix) * (0.6 + 6.0 * x * x) + mix * (5.0 - 4.75 * x));
      }
      if (k == 200) connect_nasal_branch(nasal);
      if (k == 400) disconnect_nasal_branch(nasal);
      const float glottal_area = k % 80 < 30 ? 0.05f + 0.01f * (k % 80) : 0.05f;
      const double oral_sample = simulation_step(oral, glottal_area, targets);
      const double nasal_sample = simulation_step(nasal, glottal_area, targets);
      ASSERT_EQ(nasal.nasal.on, k >= 200 && k < 400) << sections << " sections, sample " << k;
      if (k < 200) {
        ASSERT_EQ(nasal_sample, oral_sample) << sections << " sections, sample " << k;
      }
      const double oral_flow = oral.system_rows.solution(lip_row);
      const double nasal_flow = nasal.system_rows.solution(lip_row + (nasal.nasal.on ? 2 : 0));
      peak = std::max(peak, std::abs(oral_flow));
      largest_difference = std::max(largest_difference, std::abs(nasal_flow - oral_flow));
    }
    ASSERT_GT(peak, 0.0);
    EXPECT_LE(largest_difference, 1e-12 * peak) << sections << " sections";
  }
}

}  // namespace
}  // namespace tractus::synthesis

namespace tractus::synthesis {
namespace {

// The quick elimination of the branch (continuants from the nostrils, one
// division per row beside their chain) against the plain continued
// fraction (a chain of divisions), on the lip and nostril flows of a tract
// that moves while the port opens and closes: within rounding of each
// other (they differ by some 5e-15 of the peak), in double precision,
// before the single-precision radiated value hides a difference.
TEST(NasalStep, QuickEliminationStaysWithinRoundingOfThePlainContinuedFraction) {
  const std::vector<TubeSection> nostrils_first{{0.8f, 1.0f}, {1.5f, 2.0f}, {2.5f, 3.0f},
                                                {3.0f, 3.0f}, {2.0f, 2.0f}, {1.2f, 1.0f}};
  for (const std::int32_t sections : {2, 17, 40}) {
    std::vector<TubeSection> targets(static_cast<std::size_t>(sections), {1.0f, 17.5f / sections});
    SimulationState quick = uniform_state(sections, 1.0f, 0.05f);
    SimulationState plain = uniform_state(sections, 1.0f, 0.05f);
    init_nasal_branch(quick, nostrils_first, 0.0f);
    init_nasal_branch(plain, nostrils_first, 0.0f);
    const std::size_t lip_row = 2 * static_cast<std::size_t>(sections) + 5;
    const std::size_t nostril_row = quick.nasal.rows.size() - 2;
    double peak = 0.0;
    double largest_difference = 0.0;
    for (int k = 0; k < 1500; ++k) {
      const double mix = 0.5 - 0.5 * std::cos(k * 0.01);
      for (std::int32_t i = 0; i < sections; ++i) {
        const double x = sections > 1 ? static_cast<double>(i) / (sections - 1) : 0.0;
        targets[static_cast<std::size_t>(i)].area =
            static_cast<float>((1.0 - mix) * (0.6 + 6.0 * x * x) + mix * (0.3 + 4.0 * x));
      }
      // The port opens to 0.3 cm^2 and shuts again, twice.
      const float port = static_cast<float>(0.3 * std::max(0.0, std::sin(k * 0.006)));
      quick.nasal.port_target = port;
      plain.nasal.port_target = port;
      const float glottal_area = k % 80 < 30 ? 0.05f + 0.01f * (k % 80) : 0.05f;
      simulation_step<Arithmetic::quick>(quick, glottal_area, targets);
      simulation_step<Arithmetic::plain>(plain, glottal_area, targets);
      ASSERT_EQ(quick.nasal.on, plain.nasal.on) << sections << " sections, sample " << k;
      if (!quick.nasal.on) continue;
      for (const auto& [a, b] :
           {std::pair{quick.system_rows.solution(lip_row), plain.system_rows.solution(lip_row)},
            std::pair{quick.nasal.rows[nostril_row].solution,
                      plain.nasal.rows[nostril_row].solution}}) {
        peak = std::max(peak, std::abs(b));
        largest_difference = std::max(largest_difference, std::abs(a - b));
      }
    }
    ASSERT_GT(peak, 0.0);
    EXPECT_LE(largest_difference, 1e-13 * peak) << sections << " sections";
  }
}

}  // namespace
}  // namespace tractus::synthesis
