// The simulation step with the nasal branch.
#include "nasal_step.hpp"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tractus::synthesis
