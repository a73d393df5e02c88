// Grid and outline drawn from a normalised model.
#include "outline.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "model_fixture.hpp"
#include "model_spec_file.hpp"

namespace tractus::analysis {
namespace {

// Goes through the text form, so the fixture is parsed by the same reader as the real model files.
// Change the fixture before this call, because the returned spec is independent of it.
ModelSpec normalised(const testing::ModelFixture& fixture) {
  ModelSpec spec = read_model_spec(fixture.text(), "model");
  normalise_model_spec(spec);
  return spec;
}

// The normalised model of each of the project's speakers.
std::vector<ModelSpec> speaker_models() {
  // Each file is opened in binary mode, so its bytes reach the parser without newline translation.
  // The empty folder name selects the model directly under the project root, and normalisation is
  // done in place on the element just stored.
  std::vector<ModelSpec> models;
  const std::string project(TRACTUS_SOURCE_DIR);
  for (const char* folder : {"", "/data/speakers/female", "/data/speakers/child"}) {
    std::ifstream file(project + folder + "/data/specdata/trelm_spec.dat", std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    models.push_back(read_model_spec(bytes.str(), "model"));
    normalise_model_spec(models.back());
  }
  return models;
}

// The tolerance of 2e-5 is about ten float32 steps for coordinates from 16 to 32, enough for
// rounding in the sines and cosines but far below any geometric difference.
void expect_point(Point actual, float x, float y) {
  EXPECT_NEAR(actual.x, x, 2e-5f);
  EXPECT_NEAR(actual.y, y, 2e-5f);
}

TEST(Grid, RegionsAreStackedAroundTheOrigin) {
  testing::ModelFixture fixture;
  fixture.polar_lines = 3;
  // Four lip-side lines instead of seven keep the total at 3 + 3 + 4 = 10, matching the fixture's
  // ten power-law records.
  fixture.lip_side_lines = 4;
  const ModelSpec spec = normalised(fixture);
  SemipolarGrid grid;
  build_grid(spec, grid);
  ASSERT_EQ(grid.line_count, 10);
  // First region, 90 degrees: spacing 2 model units along +x, line 2 at the origin.
  expect_point(grid.inner_point[0], 16.0f, 12.0f);
  expect_point(grid.inner_point[2], 12.0f, 12.0f);
  expect_point(grid.outer_point[2], 12.0f, 22.0f);
  // Polar lines start at the origin and turn by -20 degrees each.
  for (int i = 3; i < 6; ++i) expect_point(grid.inner_point[i], 12.0f, 12.0f);
  // The third polar line has turned three times: 90 - 3 * 20 = 30 degrees.
  expect_point(grid.direction[5], std::cos(30.0f * 3.1415927f / 180.0f),
               std::sin(30.0f * 3.1415927f / 180.0f));
  // Second region runs along the last polar direction, 30 degrees.
  for (int i = 6; i < 10; ++i) {
    expect_point(grid.direction[i], grid.direction[5].x, grid.direction[5].y);
  }
  const float r = 2.0f;
  expect_point(grid.inner_point[6], 12.0f - r * grid.direction[5].y,
               12.0f + r * grid.direction[5].x);
}

TEST(Grid, WithoutPolarLinesTheSecondRegionKeepsTheFirstAngle) {
  const ModelSpec spec = normalised(testing::ModelFixture{});
  SemipolarGrid grid;
  build_grid(spec, grid);
  for (int i = 0; i < grid.line_count; ++i) expect_point(grid.direction[i], 0.0f, 1.0f);
  // Seven second-region lines step by -2 from the origin, so the last is at 12 - 7 * 2 = -2.
  expect_point(grid.inner_point[9], -2.0f, 12.0f);
}

// The offset between parallel lines is stored as float32 before it is
// stepped; the child's model shows an unrounded offset in its first line.
TEST(Grid, ParallelLinesStepByTheRoundedOffset) {
  for (const ModelSpec& spec : speaker_models()) {
    SemipolarGrid grid;
    build_grid(spec, grid);
    // Normalising leaves the grid spacing and first angle in the file's units, so both are
    // converted here. Each is rounded to float32 and then widened, because the comparison below is
    // exact and needs the same roundings in the same order.
    const double spacing = static_cast<float>(static_cast<double>(spec.grid_spacing) / model_unit);
    const double first_angle =
        static_cast<float>(static_cast<double>(spec.first_angle) * 3.1415927f * 0.0055555557f);
    const double offset_y =
        static_cast<float>(spacing * std::sin(first_angle - 1.5707963705062866));
    for (int i = 0; i < spec.larynx_side_lines; ++i) {
      // Lines count down towards the origin, so the last larynx-side line has d = 0 and must equal
      // the drawing origin exactly.
      const int d = spec.larynx_side_lines - 1 - i;
      EXPECT_EQ(grid.inner_point[i].y, static_cast<float>(drawing_origin + d * offset_y)) << i;
    }
  }
}

TEST(FactorGroup, ZeroParametersGiveTheMeansAndLoadingsCombineInOrder) {
  FactorGroup group;
  group.variable_count = 2;
  group.means = {1.0f, -2.0f};
  group.deviations = {0.5f, 2.0f};
  group.loadings[0] = {1.0f, 2.0f, 0.0f, 0.0f};
  group.loadings[1] = {0.0f, -1.0f, 3.0f, 0.0f};
  const std::array<float, 3> zero{};
  auto values = evaluate_group(group, zero);
  EXPECT_FLOAT_EQ(values[0], 1.0f);
  EXPECT_FLOAT_EQ(values[1], -2.0f);
  const std::array<float, 3> parameters{1.0f, 0.5f, 2.0f};
  values = evaluate_group(group, parameters);
  EXPECT_FLOAT_EQ(values[0], 1.0f + 0.5f * 2.0f);
  // The weighted sum is 0 * 1 - 1 * 0.5 + 3 * 2 = 5.5; scaled by the deviation 2 and added to the
  // mean -2 it gives 9.
  EXPECT_FLOAT_EQ(values[1], -2.0f + 2.0f * 5.5f);
  // Entries past the group's variable count stay zero.
  EXPECT_FLOAT_EQ(values[2], 0.0f);
}

// Tests edit the fixture first and then call draw, which rebuilds the spec and grid from it; edits
// made after the call do not reach the returned outline.
class OutlineTest : public ::testing::Test {
 protected:
  Outline draw(const std::array<float, articulatory_parameter_count>& parameters) {
    spec = normalised(fixture);
    build_grid(spec, grid);
    Outline outline;
    build_outline(spec, grid, parameters, outline);
    return outline;
  }
  testing::ModelFixture fixture;
  ModelSpec spec;
  SemipolarGrid grid;
};

TEST_F(OutlineTest, NeutralShapeOfTheFixture) {
  const Outline outline = draw({});
  // Eight tongue lines (3 to 10) plus the larynx point, the midpoint and the two ends of the lip
  // tube.
  ASSERT_EQ(outline.outline_point_count, 8 + 4);
  expect_point(outline.inner_outline[0], 16.0f, 14.0f);  // larynx point
  expect_point(outline.outer_outline[0], 16.0f, 18.0f);
  expect_point(outline.inner_outline[1], 14.0f, 14.0f);  // midpoint
  expect_point(outline.inner_outline[2], 12.0f, 14.0f);  // first tongue line
  expect_point(outline.outer_outline[9], -2.0f, 18.0f);  // last wall point
  // Lip tube: reference (2.5 - 10) / 0.5 = -15, (12.2 - 10) / 0.5 + 1.6 = 6.
  expect_point(outline.outer_outline[10], -3.0f, 18.0f);
  // The lip tube hangs from its upper edge: 18 minus the full height 4 gives 14, while the
  // half-height reported below is 2.
  expect_point(outline.inner_outline[10], -3.0f, 14.0f);  // lip height 4
  expect_point(outline.outer_outline[11], -5.0f, 18.0f);  // protrusion 2
  expect_point(outline.inner_outline[11], -5.0f, 14.0f);
  EXPECT_FLOAT_EQ(outline.lip_half_width, 2.0f);
  EXPECT_FLOAT_EQ(outline.lip_half_height, 2.0f);
  // Slots past the point count must read as zero.
  for (int k = outline.outline_point_count; k < outline_capacity; ++k) {
    expect_point(outline.inner_outline[k], 0.0f, 0.0f);
    expect_point(outline.outer_outline[k], 0.0f, 0.0f);
  }
}

TEST_F(OutlineTest, TongueStopsAtTheWallAndNegativeLipsClose) {
  // Parameter 2 moves the tongue (deviation 1 model unit) and the lip sizes
  // (deviation 1 model unit): +5 passes the wall, -9 makes the lips negative.
  fixture.lip.loadings.assign(4, {0.0f, 1.0f, 0.0f});
  std::array<float, articulatory_parameter_count> parameters{};
  parameters[1] = 5.0f;
  parameters[4] = -9.0f;
  const Outline outline = draw(parameters);
  // Points 0 and 1 are the larynx point and the midpoint, so the tongue lines start at 2. Each
  // tongue value would be 2 + 5 = 7, past the wall at 6, and is held at the wall.
  for (int k = 2; k <= 9; ++k) {
    expect_point(outline.inner_outline[k], outline.outer_outline[k].x, outline.outer_outline[k].y);
  }
  // The full lip size would be 4 - 9 = -5, which is held at zero, so the inner and outer lip
  // points coincide.
  EXPECT_FLOAT_EQ(outline.lip_half_height, 0.0f);
  EXPECT_FLOAT_EQ(outline.lip_half_width, 0.0f);
  expect_point(outline.inner_outline[10], outline.outer_outline[10].x, outline.outer_outline[10].y);
}

TEST_F(OutlineTest, NoTongueLineLeavesThreePoints) {
  // A last line one below the first makes the range empty, and the wall list is cleared to match
  // its zero lines.
  fixture.tongue.second_field = fixture.tongue.first_field - 1;
  fixture.walls.clear();
  const Outline outline = draw({});
  // With no first tongue line there is nothing to average with the larynx point, so the midpoint
  // is dropped and the lip points move up to slots 1 and 2, at unchanged coordinates.
  EXPECT_EQ(outline.outline_point_count, 3);
  expect_point(outline.outer_outline[1], -3.0f, 18.0f);
  expect_point(outline.inner_outline[2], -5.0f, 14.0f);
}

TEST_F(OutlineTest, TwentyFiveTongueLinesFillAllPoints) {
  fixture.lip_side_lines = 26;
  fixture.power_laws.assign(29, {1.0f, 1.0f});
  fixture.tongue.second_field = 27;
  fixture.tongue.means.assign(26, 1.0f);
  fixture.tongue.deviations.assign(26, 0.5f);
  fixture.tongue.loadings.assign(26, {0.0f, 0.0f, 0.0f, 0.0f});
  fixture.walls.assign(25, 3.0f);
  const Outline outline = draw({});
  ASSERT_EQ(outline.outline_point_count, outline_capacity);
  // Unused slots are zero, so a nonzero x shows that the last slot, 25 + 4 - 1 = 28, was written.
  EXPECT_NE(outline.outer_outline[28].x, 0.0f);
}

// The midpoints halve the stored larynx and first-line points, not the
// unrounded first-line points: over a sweep of parameters, the female
// neutral shape first, some sums fall on a float32 tie.
TEST(Outline, MidpointsHalveTheStoredPoints) {
  // Adding in double leaves a single rounding, in the final cast. A sum halfway between two
  // float32 values is then settled by the stored points alone, which is why the comparisons below
  // are exact.
  const auto midpoint = [](float a, float b) {
    return static_cast<float>(0.5 * (static_cast<double>(a) + b));
  };
  for (const ModelSpec& spec : speaker_models()) {
    SemipolarGrid grid;
    build_grid(spec, grid);
    for (int k = 0; k < 64; ++k) {
      std::array<float, articulatory_parameter_count> parameters{};
      for (int i = 0; i < articulatory_parameter_count; ++i) {
        // The remainder less 6 runs from -6 to 6, giving quarter steps from -1.5 to 1.5 that
        // float32 holds exactly. For k = 0 every parameter is 0, the neutral shape; for k = 1 and
        // i = 0 it is (9 - 6) / 4 = 0.75.
        parameters[i] = 0.25f * static_cast<float>((k * (2 * i + 3) + 6) % 13 - 6);
      }
      Outline outline;
      build_outline(spec, grid, parameters, outline);
      const auto& inner = outline.inner_outline;
      const auto& outer = outline.outer_outline;
      EXPECT_EQ(inner[1].x, midpoint(inner[0].x, inner[2].x)) << k;
      EXPECT_EQ(inner[1].y, midpoint(inner[0].y, inner[2].y)) << k;
      EXPECT_EQ(outer[1].x, midpoint(outer[0].x, outer[2].x)) << k;
      EXPECT_EQ(outer[1].y, midpoint(outer[0].y, outer[2].y)) << k;
    }
  }
}

}  // namespace
}  // namespace tractus::analysis
