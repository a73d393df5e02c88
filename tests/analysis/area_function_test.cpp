// Sections from the outline and their resampling to 17 sections.
#include "area_function.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

namespace tractus::analysis {
namespace {

/// An outline of straight rectangles of `width` along +x, one model unit
/// per section, followed by two lip points.
Outline rectangles(int tongue_points, float width, float half_width, float half_height,
                   float protrusion) {
  Outline outline;
  const int n = tongue_points + 2;
  for (int k = 0; k < n; ++k) {
    outline.inner_outline[k] = {static_cast<float>(k), 0.0f};
    outline.outer_outline[k] = {static_cast<float>(k), width};
  }
  // Only the inner lip point moves, and towards smaller x, so a positive protrusion puts the last
  // point in front of its neighbour. The section lengths before the lips stay at one unit because
  // the earlier points keep their spacing.
  outline.inner_outline[n - 1].x = outline.inner_outline[n - 2].x - protrusion;
  outline.outline_point_count = n;
  outline.lip_half_width = half_width;
  outline.lip_half_height = half_height;
  return outline;
}

// Fills all lines with the same law, so a test built on it does not depend on which line a section
// picks. With first_tongue_line at 2, section 0 reads entry 0 of the arrays.
ModelSpec power_laws(float multiplier, float exponent) {
  ModelSpec spec;
  spec.first_tongue_line = 2;
  spec.area_multiplier.fill(multiplier);
  spec.area_exponent.fill(exponent);
  return spec;
}

TEST(OutlineToSections, RectangleGivesLengthAndPowerLawOfItsWidth) {
  std::array<TubeSection, outline_capacity> sections{};
  const Outline outline = rectangles(3, 2.0f, 1.0f, 1.0f, 1.0f);
  const int n = outline_to_sections(outline, power_laws(2.0f, 1.5f), sections);
  // Five outline points give three tract sections, between points 0-1, 1-2 and 2-3, plus two for
  // the lips.
  ASSERT_EQ(n, 5);
  for (int k = 0; k < 3; ++k) {
    // One model unit counts as 0.55 cm, so the width of 2 becomes 1.1 cm before the power is
    // applied: 1.4 * 2 * 1.1^1.5 is about 3.23 cm^2.
    EXPECT_FLOAT_EQ(sections[k].length, 0.55f);
    EXPECT_NEAR(sections[k].area, 1.4f * 2.0f * std::pow(1.1f, 1.5f), 1e-5f);
  }
}

TEST(OutlineToSections, EachSectionUsesThePowerLawOfItsLarynxSideLine) {
  ModelSpec spec = power_laws(1.0f, 1.0f);
  spec.first_tongue_line = 4;
  // Section s reads entry first_tongue_line - 2 + s, so a first line of 4 sends sections 0, 1 and
  // 2 to entries 2, 3 and 4. Entry 3 keeps the multiplier 1, which makes an index that is off by
  // one show up in section 1.
  spec.area_multiplier[2] = 3.0f;  // section 0
  spec.area_multiplier[4] = 5.0f;  // section 2
  std::array<TubeSection, outline_capacity> sections{};
  (void)outline_to_sections(rectangles(3, 2.0f, 1.0f, 1.0f, 1.0f), spec, sections);
  EXPECT_NEAR(sections[0].area, 3.0f * 1.4f * 1.1f, 1e-5f);
  EXPECT_NEAR(sections[1].area, 1.0f * 1.4f * 1.1f, 1e-5f);
  EXPECT_NEAR(sections[2].area, 5.0f * 1.4f * 1.1f, 1e-5f);
}

TEST(OutlineToSections, LipTubeIsAnEllipseAndFloorsApply) {
  struct Case {
    float width, half_width, half_height, protrusion;
    float tract_area, lip_area, lip_length;
  };
  // A tract_area of -1 means the tract is not checked in that case. The lip area is pi *
  // half_width * half_height * 0.55^2, so half-axes of 1 and 1 give 0.9503. The protrusion is
  // shared by the two lip sections: 2 units are 1.1 cm, or 0.55 cm each. The last row would give
  // zeros throughout and so meets the floors of 0.0001 for area and 0.01 for length.
  const Case cases[] = {
      {2.0f, 1.0f, 1.0f, 2.0f, -1.0f, 0.9503318f, 0.55f},
      {2.0f, 0.5f, 1.0f, 2.0f, -1.0f, 0.4751659f, 0.55f},
      {0.0f, 1.0f, 0.0f, 0.0f, 0.0001f, 0.0001f, 0.01f},  // closed tract, lips shut
  };
  for (const Case& c : cases) {
    std::array<TubeSection, outline_capacity> sections{};
    const int n =
        outline_to_sections(rectangles(3, c.width, c.half_width, c.half_height, c.protrusion),
                            power_laws(1, 1), sections);
    if (c.tract_area > 0.0f) {
      EXPECT_FLOAT_EQ(sections[0].area, c.tract_area);
    }
    EXPECT_FLOAT_EQ(sections[n - 2].area, c.lip_area);
    EXPECT_FLOAT_EQ(sections[n - 1].area, c.lip_area);
    EXPECT_FLOAT_EQ(sections[n - 1].length, c.lip_length);
  }
}

TEST(ResampleSections, TableOfInputs) {
  std::vector<TubeSection> unit(17);
  // With a total length of 17 the output step is exactly 1, so each output covers one input and
  // nothing is mixed.
  for (int i = 0; i < 17; ++i) unit[i] = {static_cast<float>(i + 1), 1.0f};
  std::array<TubeSection, area_function_size> out{};
  resample_sections(unit, out);
  for (int i = 0; i < 17; ++i) {
    EXPECT_FLOAT_EQ(out[i].area, unit[i].area) << i;
    EXPECT_FLOAT_EQ(out[i].length, 1.0f);
  }

  const std::vector<TubeSection> single{{3.5f, 12.0f}};
  resample_sections(single, out);
  for (const TubeSection& s : out) EXPECT_FLOAT_EQ(s.area, 3.5f);

  // Two halves of 2 and 4 cm^2 over 17 outputs: the middle output is mixed.
  const std::vector<TubeSection> halves{{2.0f, 8.5f}, {4.0f, 8.5f}, {9.0f, 0.01f}};
  resample_sections(halves, out);
  EXPECT_FLOAT_EQ(out[0].area, 2.0f);
  // h = 17.01 / 17: output 8 spans 8.0047 to 9.0053 cm, just over half at 4 cm^2.
  EXPECT_NEAR(out[8].area, 3.0100f, 2e-4f);
  EXPECT_FLOAT_EQ(out[12].area, 4.0f);
  // A plain average over output 16 would be about 4.05, since only 0.01 cm of it lies in the lip
  // section. The last output takes the area of the last input instead, so volume is not kept in
  // this case.
  EXPECT_FLOAT_EQ(out[16].area, 9.0f);  // the lip area, though the lips are short
  double total = 0.0;
  for (const TubeSection& s : out) total += s.length;
  EXPECT_NEAR(total, 17.01, 1e-4);
}

TEST(ResampleSections, PreservesVolumeOfAnIrregularTract) {
  std::vector<TubeSection> input;
  for (int i = 0; i < 13; ++i) input.push_back({1.0f + 0.37f * i, 0.4f + 0.13f * (i % 4)});
  // Because the last output copies the last input's area, volume survives only if that output lies
  // wholly in sections of this area. It does: the total is 7.84 cm, so an output is about 0.46 cm
  // long, while the last two inputs share one area over 0.7 cm.
  input.push_back({input.back().area, 0.3f});  // lip area equals its neighbour
  std::array<TubeSection, area_function_size> out{};
  resample_sections(input, out);
  double volume_in = 0.0;
  double volume_out = 0.0;
  for (const auto& s : input) volume_in += static_cast<double>(s.area) * s.length;
  for (const auto& s : out) volume_out += static_cast<double>(s.area) * s.length;
  EXPECT_NEAR(volume_out, volume_in, 1e-4 * volume_in);
}

TEST(CutNasalCoupling, PortTakesItsAreaFromOneSectionAndNeverMoreThanItHas) {
  struct Case {
    const char* name;
    float coupling_area;
    float taken;
    float left;
  };
  // A NaN request must behave like one that is too large and take the whole section; a comparison
  // that let NaN through would spoil both areas. The values are exact in binary, which allows the
  // checks below to use EXPECT_EQ.
  const Case cases[] = {
      {"part of the section", 0.5f, 0.5f, 2.5f},
      {"all of the section", 3.0f, 3.0f, 0.0f},
      {"more than the section has", 5.0f, 3.0f, 0.0f},
      {"not a number", std::nanf(""), 3.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::array<TubeSection, area_function_size> tract{};
    for (int j = 0; j < area_function_size; ++j) tract[j] = {1.0f + j * 0.25f, 1.0f};
    tract[9].area = 3.0f;
    // Copied after section 9 is set, so the loop below can show that lengths and the other areas
    // are untouched.
    const auto before = tract;
    EXPECT_EQ(cut_nasal_coupling(tract, 9, c.coupling_area), c.taken);
    EXPECT_EQ(tract[9].area, c.left);
    for (int j = 0; j < area_function_size; ++j) {
      EXPECT_EQ(tract[j].length, before[j].length) << j;
      if (j != 9) {
        EXPECT_EQ(tract[j].area, before[j].area) << j;
      }
    }
  }
}

}  // namespace
}  // namespace tractus::analysis
