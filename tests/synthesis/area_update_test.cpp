// Sub-step movement of the sections, the floor, and the constriction search.
#include "area_update.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "network_elements.hpp"
#include "vector_width.hpp"

namespace tractus::synthesis {
namespace {

struct FloorCase {
  float input;
  float expected;
};

class SectionValueFloor : public ::testing::TestWithParam<FloorCase> {};

TEST_P(SectionValueFloor, HoldsValuesAtOrAboveTheFloor) {
  // The comparison is exact: a value at or above the floor must come back unchanged, and a lower
  // one as 0.001f itself.
  EXPECT_EQ(floor_section_value(GetParam().input), GetParam().expected);
}

// Not-a-number must become the floor too. A plain test for "less than the floor" is false for it
// and would let it through.
INSTANTIATE_TEST_SUITE_P(Values, SectionValueFloor,
                         ::testing::Values(FloorCase{0.0f, 0.001f}, FloorCase{-1.0f, 0.001f},
                                           FloorCase{std::numeric_limits<float>::quiet_NaN(),
                                                     0.001f},
                                           FloorCase{0.0009f, 0.001f}, FloorCase{0.0011f, 0.0011f},
                                           FloorCase{0.001f, 0.001f}, FloorCase{3.5f, 3.5f}));

// A state with the given tract sections loaded from targets.
SimulationState loaded_state(const std::vector<TubeSection>& targets, float glottal_area) {
  SimulationState state;
  state.coefficients = derive_coefficients();
  state.section_count = static_cast<std::int32_t>(targets.size());
  // Both vectors get their full size before the sections are loaded, so that they agree with
  // section_count. The increments start at zero.
  state.tract_sections.assign(targets.size(), {});
  state.section_increments.assign(targets.size(), {});
  load_sections(state, glottal_area, targets);
  return state;
}

// The first area goes from 1.0 to 2.5 in steps of (2.5 - 1.0) / 3 = 0.5, the glottis from 0.1 to
// 0.4 in steps of 0.1.
TEST(AreaUpdate, SectionsReachTheirTargetsInThreeEqualSteps) {
  SimulationState state = loaded_state({{1.0f, 0.5f}, {2.0f, 0.5f}}, 0.1f);
  const std::vector<TubeSection> next{{2.5f, 0.5f}, {-1.0f, 0.0f}};
  compute_increments(state, 0.4f, next);
  const std::vector<float> expected_area{1.5f, 2.0f, 2.5f};
  // The increments are computed once for the three steps; each pass advances the glottis and the
  // sections by one of them.
  for (int step = 0; step < 3; ++step) {
    advance_glottis(state);
    advance_sections(state);
    EXPECT_FLOAT_EQ(state.tract_sections[0].area, expected_area[step]);
    // Only the area of the glottis moves; its length stays 0.3 at each step.
    EXPECT_EQ(state.glottis.length, 0.3f);
  }
  EXPECT_FLOAT_EQ(state.glottis.area, 0.4f);
  // Negative areas and zero lengths arrive at the floor, up to the rounding
  // of the sums.
  EXPECT_NEAR(state.tract_sections[1].area, 0.001f, 1e-7);
  EXPECT_NEAR(state.tract_sections[1].length, 0.001f, 1e-7);
}

TEST(AreaUpdate, LoadingFloorsTargetsAndFirstIncrementsAreZero) {
  SimulationState state = loaded_state({{0.0f, 0.0f}, {2.0f, 0.5f}}, 0.0f);
  EXPECT_EQ(state.glottis.area, 0.001f);
  EXPECT_EQ(state.tract_sections[0].area, 0.001f);
  EXPECT_EQ(state.tract_sections[0].length, 0.001f);
  compute_increments(state, 0.0f, std::vector<TubeSection>{{0.0f, 0.0f}, {2.0f, 0.5f}});
  // Loading has raised the zero area to 0.001, and the zero target is raised likewise, so the
  // difference is exactly zero. With an unfloored target it would be -0.001, and a tract at rest
  // would seem to move.
  EXPECT_EQ(state.glottis_increment, 0.0f);
  EXPECT_EQ(state.section_increments[0].area, 0.0f);
  EXPECT_EQ(state.section_increments[1].length, 0.0f);
}

std::vector<TubeSection> sections_of_area(std::vector<float> areas) {
  std::vector<TubeSection> sections;
  for (std::size_t i = 0; i < areas.size(); ++i) {
    // Each section gets a length of its own, 0.1 times its position counted from one, so the
    // length found shows which section it was copied from.
    sections.push_back({areas[i], 0.1f * static_cast<float>(i + 1)});
  }
  return sections;
}

// The expected length is not listed, because it follows from the index through sections_of_area.
struct ConstrictionCase {
  const char* name;
  std::vector<float> areas;
  std::int32_t index;
  float area;
};

class FindConstriction : public ::testing::TestWithParam<ConstrictionCase> {};

TEST_P(FindConstriction, FindsTheNarrowestSectionNearestTheLips) {
  const ConstrictionCase& c = GetParam();
  // Every vector width the machine offers must give the same section, ties included.
  for (const VectorWidth width : available_vector_widths()) {
    // A fresh result for each width, so that one width's answer cannot stand in for the next
    // one's.
    Constriction constriction;
    find_constriction(sections_of_area(c.areas), constriction, width);
    SCOPED_TRACE(::testing::Message() << c.name << ", vector width " << static_cast<int>(width));
    EXPECT_EQ(constriction.index, c.index);
    EXPECT_EQ(constriction.area, c.area);
    EXPECT_FLOAT_EQ(constriction.length, 0.1f * static_cast<float>(c.index + 1));
  }
}

// Sections run toward the lips, so of equal areas the higher index wins: in "tie" the area 1 is at
// 3 and 7, and 7 is expected. An area of exactly 100 still counts as found. With eight sections to
// a vector, 17 sections leave one over after two full vectors, and 40 fill five.
INSTANTIATE_TEST_SUITE_P(
    Tracts, FindConstriction,
    ::testing::Values(
        ConstrictionCase{"tie", {3, 2, 3, 1, 4, 5, 6, 1, 2}, 7, 1.0f},
        ConstrictionCase{"closed", {3, 0.001f, 3, 4}, 1, 0.001f},
        ConstrictionCase{"exactly 100", {200, 100, 150}, 1, 100.0f},
        // Ties across and within vectors of eight sections.
        ConstrictionCase{"tie past eight sections",
                         {3, 0.5f, 3, 3, 3, 3, 3, 3, 3, 3, 0.5f, 3, 3, 3, 3, 3, 3},
                         10,
                         0.5f},
        ConstrictionCase{"narrowest in the first of five vectors",
                         {5, 5, 0.2f, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5,
                          5, 5, 5,    5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5},
                         2,
                         0.2f},
        ConstrictionCase{"at the lips of forty",
                         {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5,
                          5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 0.3f},
                         39,
                         0.3f}));

TEST(FindConstriction, KeepsThePreviousIndexWhenEverySectionIsWider) {
  for (const VectorWidth width : available_vector_widths()) {
    // Starts from values that no section here has, so that keeping them can be told from finding
    // them anew.
    Constriction constriction{2, 0.5f, 0.7f};
    find_constriction(sections_of_area({150, 120, 101}), constriction, width);
    EXPECT_EQ(constriction.index, 2) << static_cast<int>(width);
    EXPECT_EQ(constriction.length, 0.7f) << static_cast<int>(width);
    // The area is not kept like the index and length: it becomes the search's upper limit of 100,
    // not the earlier 0.5.
    EXPECT_EQ(constriction.area, 100.0f) << static_cast<int>(width);
  }
}

}  // namespace
}  // namespace tractus::synthesis

namespace tractus::synthesis {
namespace {

// Values on both sides of the floor, not-a-number, infinities and sums that
// round back to where they started; the lane-wise updates must give exactly
// what the scalar formulas give, for every count (so that the values left
// over after the full vectors are taken too).
TEST(SectionValues, IncrementsAndStepsEqualTheScalarFormulas) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float infinity = std::numeric_limits<float>::infinity();
  // The largest float under the floor, to catch a comparison that is off by one bit.
  const float below_floor = std::nextafter(0.001f, 0.0f);
  const std::vector<float> pattern_now{2.0f,        0.001f,  5.5f, 2.0000002f, 0.3f,   17.5f,
                                       below_floor, 0.0011f, 1.0f, 3.25f,      0.001f, 40.0f};
  // Paired by position with the values above: 2.0 with 2.0 and 0.001 with 0 (floored to 0.001)
  // give no movement, 2.0000002 with 2.0 differs by one bit, and 0.3 meets not-a-number.
  const std::vector<float> pattern_targets{2.0f,    0.0f,        -1.0f,    2.0f,
                                           nan,     below_floor, infinity, -infinity,
                                           1.0e-8f, 3.2500002f,  0.5f,     0.001f};
  // Enough values for several vectors of the widest form, each value a
  // little off the pattern.
  std::vector<float> now;
  std::vector<float> targets;
  for (int copy = 0; copy < 4; ++copy) {
    for (std::size_t k = 0; k < pattern_now.size(); ++k) {
      // The copies scale the starting values by 1, 1.125, 1.25 and 1.375 but leave the targets
      // alone, giving 48 pairs. Pairs at rest in the first copy move in the later ones.
      now.push_back(pattern_now[k] * (1.0f + 0.125f * static_cast<float>(copy)));
      targets.push_back(pattern_targets[k]);
    }
  }
  const double steps = 3.0;
  for (const VectorWidth width : available_vector_widths()) {
    SCOPED_TRACE(::testing::Message() << "vector width " << static_cast<int>(width));
    // Each count from 0 to 48 is tried, so every possible number of leftover values occurs at each
    // width. With a count of 0 both functions must report false.
    for (std::size_t count = 0; count <= now.size(); ++count) {
      // Filled with a value that no pair yields, so an increment that was never written shows up.
      std::vector<float> increments(count, -7.0f);
      const bool moving = section_value_increments(now.data(), targets.data(), increments.data(),
                                                   count, steps, width);
      bool expected_moving = false;
      std::vector<float> values = now;
      std::vector<float> expected_values = now;
      for (std::size_t k = 0; k < count; ++k) {
        // The difference and the division are done in double and rounded to float once. Working in
        // float could differ in the last bit.
        const float expected = static_cast<float>(
            (static_cast<double>(floor_section_value(targets[k])) - now[k]) / steps);
        // Comparing the bits also tells zero from negative zero, which a plain comparison treats
        // as equal.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(increments[k]),
                  std::bit_cast<std::uint32_t>(expected))
            << "count " << count << ", value " << k << ": " << increments[k] << " vs " << expected;
        expected_moving = expected_moving || expected != 0.0f;
        // A nudge of the last bit, which the sum may or may not keep.
        if (k % 3 == 0) increments[k] = 1.0e-7f;
        expected_values[k] =
            floor_section_value(static_cast<float>(static_cast<double>(increments[k]) + now[k]));
      }
      EXPECT_EQ(moving, expected_moving) << "count " << count;
      // The result tells whether a value really changed, not whether an increment was nonzero: 2.0
      // nudged by 1e-7 stays 2.0 and does not count.
      const bool changed = advance_section_values(values.data(), increments.data(), count, width);
      bool expected_change = false;
      for (std::size_t k = 0; k < count; ++k) {
        EXPECT_EQ(std::bit_cast<std::uint32_t>(values[k]),
                  std::bit_cast<std::uint32_t>(expected_values[k]))
            << "count " << count << ", value " << k << ": " << values[k] << " vs "
            << expected_values[k];
        expected_change = expected_change || expected_values[k] != now[k];
      }
      EXPECT_EQ(changed, expected_change) << "count " << count;
      // Values past the count are left alone.
      for (std::size_t k = count; k < now.size(); ++k) EXPECT_EQ(values[k], now[k]);
    }
  }
}

}  // namespace
}  // namespace tractus::synthesis
