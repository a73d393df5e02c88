// Derived constants, branch splitting and ladder elements.
#include "tube_elements.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "acoustic_fixture.hpp"

namespace tractus::analysis {
namespace {

// These tests pin down the numbers behind the acoustic ladder. The default configuration is turned
// into derived constants, which build_elements combines with the area and length of tube sections
// to give series, shunt and wall values. The area function is first split into a glottal and an
// oral branch, with sizes raised to a smallest value. The last test runs the whole setup on one
// workspace, which is set up again, released and set up once more.
TEST(DerivedConstants, InitialWordsGiveTheTabledValues) {
  const DerivedConstants k = derive_constants(AcousticConfig{});
  EXPECT_FLOAT_EQ(k.k_viscous, 0.0014466345f);
  EXPECT_FLOAT_EQ(k.k_inertance, 0.0035814159f);
  EXPECT_FLOAT_EQ(k.k_compliance, 4.4992385e-06f);
  EXPECT_FLOAT_EQ(k.k_heat, 5.7056781e-07f);
  EXPECT_FLOAT_EQ(k.k_wall_r, 451.35165f);
  EXPECT_FLOAT_EQ(k.k_wall_m, 2.6586809f);
  EXPECT_FLOAT_EQ(k.k_wall_c, 531736.19f);
  EXPECT_FLOAT_EQ(k.k_rad_r, 2.0465234e-07f);
  EXPECT_FLOAT_EQ(k.k_rad_x, 0.0034302725f);
}

TEST(RaiseToSmallestSize, RaisesSmallNegativeAndNotANumber) {
  EXPECT_EQ(raise_to_smallest_size(0.5f), 0.5f);
  EXPECT_EQ(raise_to_smallest_size(0.0001f), 0.0001f);
  // Comparisons with a NaN are false, so a plain "less than the smallest" test would let it
  // through; here it must come back as 0.0001 like the other values.
  for (float x : {0.0f, -3.0f, 0.00005f, std::nanf("")})
    EXPECT_EQ(raise_to_smallest_size(x), 0.0001f);
}

TEST(SplitSections, OralBranchRunsFromTheLipsAndValuesAreRaisedToTheSmallestSize) {
  auto tube = testing::uniform_tube();
  // Each area is its section's index plus one, so an area read from a branch tells where it came
  // from: 17 is section 16.
  for (int k = 0; k < area_function_size; ++k) tube[k].area = static_cast<float>(k + 1);
  // This has to follow the loop, which would otherwise overwrite the zero area with 3.
  tube[2] = {0.0f, -1.0f};
  std::array<TubeSection, 9> glottal{};
  std::array<TubeSection, 8> oral{};
  split_sections(tube, glottal, oral);
  EXPECT_EQ(glottal[2].area, 0.0001f);
  EXPECT_EQ(glottal[2].length, 0.0001f);
  EXPECT_EQ(glottal[8].area, 9.0f);
  EXPECT_EQ(oral[0].area, 17.0f);  // the lips
  EXPECT_EQ(oral[7].area, 10.0f);  // section 9, at the coupling point
}

TEST(BuildElements, EndElementsCarryHalfSectionsAndWallsOnlyWhenOn) {
  const DerivedConstants k = derive_constants(AcousticConfig{});
  // Two sections give three elements, because the series part of an element joins the halves of
  // the neighbouring sections. With these sizes half_r is 0.125 k_viscous for the first section
  // and 2 k_viscous for the second, so the middle element carries 2.125 k_viscous.
  const std::array<TubeSection, 2> sections{{{4.0f, 1.0f}, {1.0f, 2.0f}}};
  const auto half_r = [&](const TubeSection& s) {
    return static_cast<float>(k.k_viscous * static_cast<double>(s.length / s.area) /
                              std::sqrt(static_cast<double>(s.area)));
  };
  const auto half_m = [&](const TubeSection& s) {
    return static_cast<float>(k.k_inertance * static_cast<double>(s.length / s.area));
  };
  std::array<TubeElement, 3> with_walls{};
  build_elements(sections, with_walls, k, true);
  EXPECT_FLOAT_EQ(with_walls[0].series_r, half_r(sections[0]));
  EXPECT_FLOAT_EQ(with_walls[0].series_l, half_m(sections[0]));
  EXPECT_FLOAT_EQ(with_walls[1].series_r, half_r(sections[0]) + half_r(sections[1]));
  EXPECT_FLOAT_EQ(with_walls[2].series_r, half_r(sections[1]));
  EXPECT_FLOAT_EQ(with_walls[2].series_l, half_m(sections[1]));
  // The shunt part of element i comes from section i - 1, so element 0 has none.
  EXPECT_EQ(with_walls[0].shunt_c, 0.0f);
  EXPECT_FLOAT_EQ(with_walls[1].shunt_c, 4.0f * k.k_compliance);
  EXPECT_FLOAT_EQ(with_walls[2].shunt_g, k.k_heat * 2.0f);
  EXPECT_FLOAT_EQ(with_walls[1].wall_r, k.k_wall_r / 2.0f);
  EXPECT_FLOAT_EQ(with_walls[2].wall_c, k.k_wall_c * 2.0f);
  std::array<TubeElement, 3> rigid{};
  build_elements(sections, rigid, k, false);
  for (const auto& e : rigid) EXPECT_EQ(e.wall_r + e.wall_m + e.wall_c, 0.0f);
  // Switching the walls off must leave the series path untouched, hence the exact comparison.
  EXPECT_EQ(rigid[1].series_r, with_walls[1].series_r);
}

TEST(SetupAcoustics, BranchesOpeningsAndTheNasalLoss) {
  AcousticConfig config;
  config.nasal_tract = 1;
  config.nasal_coupling_area = 0.0f;
  const auto tube = testing::uniform_tube();
  const auto nose = testing::small_nose();
  AcousticWorkspace workspace;
  setup_acoustics(config, tube, nose, testing::no_radiation_table(), workspace);
  EXPECT_EQ(workspace.glottal.elements.size(), 10u);
  EXPECT_EQ(workspace.oral.nodes.size(), 19u);
  EXPECT_EQ(workspace.nasal.end_index, 9);
  EXPECT_EQ(workspace.nasal.sections.back().area,
            0.0001f);  // coupling area 0, raised to the smallest size
  EXPECT_FLOAT_EQ(workspace.nostrils.char_impedance, 35000.0f * 0.00114f / 0.6f);
  EXPECT_FLOAT_EQ(workspace.lips.rad_x, workspace.constants.k_rad_x / std::sqrt(5.0f));

  // The same section in the oral branch has a fiftieth of the nasal conductance.
  std::array<TubeElement, 5> plain{};
  // The expected sections repeat what the setup makes of the nose with a closed port, so the
  // conductance factor is the one difference left to measure.
  std::vector<TubeSection> nasal_sections = nose;
  nasal_sections.back().area = 0.0001f;
  build_elements(nasal_sections, plain, workspace.constants, true);
  // Element 0 has no shunt part and would compare zero with zero.
  for (int i = 1; i < 5; ++i) {
    EXPECT_FLOAT_EQ(workspace.nasal.elements[i].shunt_g, 50.0f * plain[i].shunt_g);
  }
  config.wall = 2;
  // The workspace is set up again without a release, so wall values from the first setup must not
  // survive.
  setup_acoustics(config, tube, nose, testing::no_radiation_table(), workspace);
  EXPECT_FALSE(workspace.walls_on);
  for (const auto& e : workspace.oral.elements) EXPECT_EQ(e.wall_m, 0.0f);
  release_acoustics(workspace);
  EXPECT_TRUE(workspace.glottal.nodes.empty());
  EXPECT_EQ(workspace.radiation_table, nullptr);

  // The workspace refers to the caller's table instead of copying it.
  const RadiationTable table{0.5f, 2, {1, 2}, {-3, -4}};
  config.Rad_boundary = 2;
  setup_acoustics(config, tube, nose, table, workspace);
  EXPECT_EQ(workspace.radiation_table, &table);
}

}  // namespace
}  // namespace tractus::analysis
