// The kinetic resistances from the quasi-static flow, without and with the
// nasal branch.
#include "flow_resistances.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "area_update.hpp"
#include "nasal_branch.hpp"
#include "network_elements.hpp"
#include "simulation_fixture.hpp"
#include "synthesis_constants.hpp"

namespace tractus::synthesis {
namespace {

using testing::uniform_state;

// Rebuilds the quasi-static balance by hand: the viscous drop, linear in the flow, and the kinetic
// drop, quadratic in it, must add up to the lung pressure across the glottis and the constriction.
// With areas 0.1 and 0.3 the inverse squares are 100 and about 11.1, so the glottis dominates the
// kinetic part. The call order matters: the constriction is searched after section 2 is narrowed,
// and the viscous elements exist before the kinetic share is added.
TEST(SetFlowResistances, FlowBalancesTheLungPressure) {
  SimulationState state = uniform_state(5, 2.0f, 0.1f);
  state.tract_sections[2].area = 0.3f;
  find_constriction(state.tract_sections, state.constriction);
  compute_elements(ChainKind::glottal, state.coefficients, std::span(&state.glottis, 1),
                   state.glottis_elements);
  update_tract_elements(state);
  const double glottal_viscous =
      state.glottis_elements[0].series_resistance + state.glottis_elements[1].series_resistance;
  // Read before the call below, which raises this same resistance.
  const double outlet_before = state.glottis_elements[1].series_resistance;

  const double flow = set_flow_resistances(state);
  const DerivedCoefficients& c = state.coefficients;
  // The float literal repeats the rounding of the state's own area; a double 0.1 would miss the
  // tight tolerances.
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

// The constriction's noise source takes the share of the flow that passes
// it: in front of the junction the nose's narrowest passage (here the port)
// takes its part by area; behind the junction all the flow passes.
TEST(SetFlowResistances, SharesTheFlowInFrontOfTheJunctionWithTheNose) {
  constexpr std::int32_t sections = 17;
  // Every area here exceeds the port's 0.5, which makes the port the narrowest passage of the
  // nose.
  const std::vector<TubeSection> nostrils_first{
      {0.8f, 2.0f}, {2.5f, 3.0f}, {3.0f, 3.0f}, {1.5f, 2.0f}};
  struct Case {
    // Zero-based index of the section narrowed to 0.2 cm^2.
    std::int32_t narrow;
    double share;
  };
  const std::int32_t coupling = nasal_coupling_sections(sections);
  // The coupling section itself already counts as in front of the junction, with a share of 0.2 /
  // 0.7, about 0.286; one section further back the share is 1.
  for (const Case c : {Case{sections - 2, 0.2 / (0.2 + 0.5)}, Case{coupling, 0.2 / (0.2 + 0.5)},
                       Case{coupling - 1, 1.0}, Case{2, 1.0}}) {
    // Each case builds its own state, so a section narrowed earlier cannot remain as a second
    // constriction.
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

}  // namespace
}  // namespace tractus::synthesis
