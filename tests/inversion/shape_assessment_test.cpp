// The shape assessment on small hand-made tracts: a straight tube of 17
// sections between two parallel walls, changed in one way per case.
#include <gtest/gtest.h>

#include <functional>

#include "tractus/inversion.hpp"

namespace tractus::inversion {
namespace {

// Cases that move a wall point must use an index below this, or the change falls among points that
// are not read.
constexpr int wall_points = 12;

// 17 sections of 3 cm^2 and 1.03 cm (17.51 cm); the inner wall along y = 0
// and the outer along y = 1, x from 0 to 11; the rest of the outline
// capacity holds points that would cross if they were read.
analysis::AnalysisResult straight_tube() {
  analysis::AnalysisResult result;
  // The area comes first in a section and the length second.
  for (TubeSection& section : result.area_function) section = {3.0f, 1.03f};
  result.outline_point_count = wall_points;
  // Fills the whole capacity. Past the read points the inner outline stays at y = 5 while the
  // outer one alternates between 0 and 10, so the two swap sides at every step and reading too far
  // shows up as a crossing.
  for (int k = 0; k < analysis::outline_capacity; ++k) {
    const float x = static_cast<float>(k);
    const bool read = k < wall_points;
    result.inner_outline[k] = {x, read ? 0.0f : 5.0f};
    result.outer_outline[k] = {x, read ? 1.0f : (k % 2 == 0 ? 0.0f : 10.0f)};
  }
  return result;
}

// One change to the straight tube and the whole assessment expected after it, including the
// figures the change should leave alone.
struct Case {
  const char* name;
  std::function<void(analysis::AnalysisResult&)> change;
  double length;
  double smallest_area;
  double largest_area;
  bool at_area_floor;
  bool outlines_cross;
  bool plausible;
};

TEST(AssessShape, MeasuresTheTractAndJudgesItsPlausibility) {
  // The inner lambda captures the length by value, since it runs from the case table after this
  // call has returned.
  const auto lengths = [](float length) {
    return [length](analysis::AnalysisResult& r) {
      for (TubeSection& section : r.area_function) section.length = length;
    };
  };
  // Sets a single section; the cases use the first, a middle and the last one, so a scan that
  // skipped either end would miss the narrow areas at 0 and 16.
  const auto area_of_section = [](int section, float area) {
    return [section, area](analysis::AnalysisResult& r) { r.area_function[section].area = area; };
  };
  // The values sit on either side of the limits: 0.11 and 0.09 around an area of 0.1, 14.9 and
  // 15.1 around 15. The lengths fall outside 15 to 19 cm, as 17 * 1.15 = 19.55 and 17 * 0.87 =
  // 14.79. An area of 0 counts as being at the floor, but 0.09 does not, although it is too
  // narrow.
  const Case cases[] = {
      {"straight tube", [](analysis::AnalysisResult&) {}, 17.51, 3, 3, false, false, true},
      {"tongue point through the wall",
       [](analysis::AnalysisResult& r) { r.inner_outline[5].y = 1.5f; }, 17.51, 3, 3, false, true,
       false},
      {"wall point through the tongue",
       [](analysis::AnalysisResult& r) { r.outer_outline[0].y = -0.5f; }, 17.51, 3, 3, false, true,
       false},
      {"tongue touching the wall at a closure",
       [](analysis::AnalysisResult& r) { r.inner_outline[5].y = 1.0f; }, 17.51, 3, 3, false, false,
       true},
      {"tongue lying along the wall",
       [](analysis::AnalysisResult& r) {
         // Two neighbouring points on y = 1 make a whole segment coincide with the outer wall.
         // Sharing a stretch is contact, not a crossing, just like the single touching point
         // above.
         r.inner_outline[5].y = 1.0f;
         r.inner_outline[6].y = 1.0f;
       },
       17.51, 3, 3, false, false, true},
      {"crossing points past the outline ignored",
       [](analysis::AnalysisResult& r) { r.outline_point_count = 8; }, 17.51, 3, 3, false, false,
       true},
      {"section closed at the floor", area_of_section(9, area_floor), 17.51, area_floor, 3, true,
       false, false},
      {"area taken wholly by the nasal coupling", area_of_section(9, 0.0f), 17.51, 0, 3, true,
       false, false},
      {"narrow but open", area_of_section(0, 0.11f), 17.51, 0.11f, 3, false, false, true},
      {"too narrow", area_of_section(16, 0.09f), 17.51, 0.09f, 3, false, false, false},
      {"wide but plausible", area_of_section(12, 14.9f), 17.51, 3, 14.9f, false, false, true},
      {"too wide", area_of_section(12, 15.1f), 17.51, 3, 15.1f, false, false, false},
      {"long tract", lengths(1.15f), 19.55, 3, 3, false, false, false},
      {"short tract", lengths(0.87f), 14.79, 3, 3, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a new tube because the change edits it in place.
    analysis::AnalysisResult result = straight_tube();
    c.change(result);
    const ShapeAssessment shape = assess_shape(result);
    // The sections hold floats, and 1.03f is not exactly 1.03, so the sum over 17 sections needs
    // some tolerance.
    EXPECT_NEAR(shape.length, c.length, 1e-4);
    EXPECT_NEAR(shape.smallest_area, c.smallest_area, 1e-7);
    EXPECT_NEAR(shape.largest_area, c.largest_area, 1e-6);
    EXPECT_EQ(shape.at_area_floor, c.at_area_floor);
    EXPECT_EQ(shape.outlines_cross, c.outlines_cross);
    EXPECT_EQ(shape.plausible(), c.plausible);
  }
}

// The limits themselves are plausible: lengths of 15 and 19 cm and areas of 0.1 and 15 cm^2 pass,
// while 19.001 cm fails.
TEST(ShapeAssessment, PlausibleExactlyWithinTheLimits) {
  // In order: length, smallest area, largest area, at the area floor, outlines cross. All three
  // figures lie well inside the limits, so a case's verdict depends on its one change.
  const ShapeAssessment inside{17.0, 1.0, 5.0, false, false};
  EXPECT_TRUE(inside.plausible());
  struct LimitCase {
    const char* name;
    std::function<void(ShapeAssessment&)> change;
    bool plausible;
  };
  // The last two cases set a flag but leave the areas at 1 and 5, so either flag alone must be
  // enough to make the shape implausible.
  const LimitCase cases[] = {
      {"shortest", [](ShapeAssessment& s) { s.length = 15.0; }, true},
      {"longest", [](ShapeAssessment& s) { s.length = 19.0; }, true},
      {"just too long", [](ShapeAssessment& s) { s.length = 19.001; }, false},
      {"smallest area", [](ShapeAssessment& s) { s.smallest_area = 0.1; }, true},
      {"largest area", [](ShapeAssessment& s) { s.largest_area = 15.0; }, true},
      {"closed somewhere", [](ShapeAssessment& s) { s.at_area_floor = true; }, false},
      {"crossing", [](ShapeAssessment& s) { s.outlines_cross = true; }, false},
  };
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A copy, so that one case's change does not carry over into the next.
    ShapeAssessment shape = inside;
    c.change(shape);
    EXPECT_EQ(shape.plausible(), c.plausible);
  }
}

// A smaller speaker's limits: the lengths scale with its size, the areas with
// the square, so a child's tract of 13 cm is plausible and a man's is not.
TEST(ShapeAssessment, LimitsScaleWithTheSpeakersSize) {
  constexpr double size = 0.8;  // lengths 12..15.2 cm, areas 0.064..9.6 cm^2
  struct SizeCase {
    const char* name;
    ShapeAssessment shape;
    bool plausible;
  };
  // Values stay slightly off the scaled limits, because 0.8 has no exact binary form and a product
  // such as 0.8 * 0.8 * 15 may not be exactly 9.6. Areas of 0.07 and 0.06 lie around 0.064, and
  // 9.59 and 9.7 around 9.6. The 17 cm tract, plausible at the default size, exceeds 15.2.
  const SizeCase cases[] = {
      {"child length", {13.0, 1.0, 5.0, false, false}, true},
      {"adult length", {17.0, 1.0, 5.0, false, false}, false},
      {"near the shortest", {12.01, 1.0, 5.0, false, false}, true},
      {"just too short", {11.99, 1.0, 5.0, false, false}, false},
      {"narrow for an adult, open for the speaker", {13.0, 0.07, 5.0, false, false}, true},
      {"too narrow", {13.0, 0.06, 5.0, false, false}, false},
      {"near the largest area", {13.0, 1.0, 9.59, false, false}, true},
      {"too wide", {13.0, 1.0, 9.7, false, false}, false},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.shape.plausible(size), c.plausible);
  }
}

}  // namespace
}  // namespace tractus::inversion
