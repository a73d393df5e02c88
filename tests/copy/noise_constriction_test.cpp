// Where the copy narrows the tract for a noise, and how.
#include "noise_constriction.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tractus::copy {
namespace {

TEST(NoiseConstriction, AHigherNoiseIsMadeFartherForward) {
  // S near 6 kHz, SH near 3.5 kHz, in a tract of 17 cm.
  const double s = *constriction_centre(6000.0, 17.0, 1.5);
  const double sh = *constriction_centre(3500.0, 17.0, 1.5);
  EXPECT_NEAR(s, 17.0 - 35000.0 / 24000.0 - 0.75, 1e-9);  // a quarter wave in front
  EXPECT_LT(sh, s);
  // The constriction never passes the lips, nor goes behind the front 45%.
  EXPECT_NEAR(*constriction_centre(1e9, 17.0, 1.5), 17.0 - 0.75, 1e-4);
  EXPECT_DOUBLE_EQ(*constriction_centre(2000.0, 10.0, 1.0), 5.5);
  // Low noise is the glottis' own: no constriction.
  EXPECT_FALSE(constriction_centre(1500.0, 17.0, 1.5));
  EXPECT_FALSE(constriction_centre(std::nan(""), 17.0, 1.5));
}

TEST(NoiseConstriction, NarrowsTheSectionsAtThePlaceAndTapersBesideIt) {
  const std::vector<double> open(10, 4.0);
  const std::vector<double> narrowed = constricted_areas(open, 1.0, 7.5, 0.1, 1.0);
  // Sections 7 (centre 7.5) is at the constriction; 6 and 8 lie 0.5 cm
  // outside its extent, a third of the taper.
  EXPECT_DOUBLE_EQ(narrowed[7], 0.1);
  EXPECT_NEAR(narrowed[6], 0.1 + 3.9 / 3.0, 1e-12);
  EXPECT_NEAR(narrowed[8], 0.1 + 3.9 / 3.0, 1e-12);
  EXPECT_DOUBLE_EQ(narrowed[0], 4.0);
  // A section already narrower keeps its area.
  std::vector<double> closed = open;
  closed[7] = 0.01;
  EXPECT_DOUBLE_EQ(constricted_areas(closed, 1.0, 7.5, 0.1, 1.0)[7], 0.01);
}

}  // namespace
}  // namespace tractus::copy
