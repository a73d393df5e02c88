// The adaptive scan, the peak rule and the half-width search, on synthetic
// level curves and on the uniform tube.
#include "formants.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "acoustic_fixture.hpp"
#include "transfer_function.hpp"
#include "tube_elements.hpp"

namespace tractus::analysis {
namespace {

TEST(SearchFormants, FirstPointsAndLastPointOfTheScan) {
  std::vector<float> visited;
  FormantSearch out;
  search_formants(
      [&visited](float f) {
        visited.push_back(f);
        return 0.0;
      },
      8, out);
  ASSERT_GE(visited.size(), 3u);
  EXPECT_EQ(visited[0], 40.0f);
  EXPECT_EQ(visited[1], 80.0f);
  EXPECT_EQ(visited[2], 120.0f);
  EXPECT_EQ(visited.back(), 5000.0f);  // flat: steps of 40 Hz from 40 land on 5000
  EXPECT_EQ(out.levels.size(), visited.size());
  EXPECT_TRUE(out.formant_freqs.empty());
}

TEST(SearchFormants, MonotonicLevelHasNoFormants) {
  FormantSearch out;
  search_formants([](float f) { return -static_cast<double>(f) / 50.0; }, 8, out);
  EXPECT_TRUE(out.formant_freqs.empty());
  EXPECT_GT(out.levels.size(), 100u);
  EXPECT_LE(out.levels.size(), 10000u);
}

TEST(SearchFormants, KeepsEveryPointOfAScanAtTheFinestStep) {
  // 1.5 dB per half hertz: once the step has shrunk to its 0.5 Hz floor it
  // stays there, and the scan takes nearly ten thousand points.
  std::vector<float> visited;
  FormantSearch out;
  search_formants(
      [&visited](float f) {
        visited.push_back(f);
        return 3.0 * f;
      },
      8, out);
  EXPECT_GT(visited.size(), 9000u);
  ASSERT_EQ(out.levels.size(), visited.size());
  EXPECT_LE(visited.back(), 5000.0f);
  EXPECT_GT(visited.back(), 4999.0f);
  EXPECT_EQ(out.levels.back(), static_cast<float>(3.0 * visited.back()));
}

TEST(SearchFormants, EarliestPeakIsAtEightyHertzAndTheFloorIsMinusForty) {
  FormantSearch out;
  search_formants([](float f) { return level_of(f == 80.0f ? 2.0 : 0.001); }, 8, out);
  ASSERT_FALSE(out.formant_freqs.empty());
  EXPECT_EQ(out.formant_freqs[0], 80.0f);
  EXPECT_FLOAT_EQ(out.levels[0], -40.0f);
  EXPECT_FLOAT_EQ(out.amplitudes[0], static_cast<float>(20.0 * std::log10(2.0)));
}

TEST(SearchFormants, KeepsTheFirstEightPeaksButScansOn) {
  // Twelve resonances: peaks every 400 Hz.
  const auto ripple = [](float f) { return 10.0 * std::cos(2.0 * 3.14159265 * f / 400.0); };
  FormantSearch out;
  search_formants(ripple, 8, out);
  ASSERT_EQ(out.formant_freqs.size(), 8u);
  EXPECT_EQ(out.bandwidths.size(), 8u);
  // A formant is a scan point itself, so it lies within a step of the true peak.
  for (int k = 0; k < 8; ++k) EXPECT_NEAR(out.formant_freqs[k], 400.0f * (k + 1), 10.0f);
  FormantSearch all;
  search_formants(ripple, 20, all);
  EXPECT_EQ(all.formant_freqs.size(), 12u);
  EXPECT_EQ(all.levels.size(), out.levels.size());
}

TEST(SearchFormants, BandwidthOfAResonanceCurve) {
  // |H| of a resonance at 1000 Hz with -3 dB points at 950 and 1050 Hz.
  const auto resonance = [](float f) {
    const double x = (f - 1000.0) / 50.0;
    return level_of(10.0 / std::sqrt(1.0 + x * x));
  };
  FormantSearch out;
  search_formants(resonance, 8, out);
  ASSERT_EQ(out.formant_freqs.size(), 1u);
  EXPECT_NEAR(out.formant_freqs[0], 1000.0f, 10.0f);
  EXPECT_NEAR(out.bandwidths[0], 100.0f, 12.0f);
}

TEST(SearchFormants, OneMissingSideIsMirroredBothMissingGiveZero) {
  // A slow rise to 3000 Hz has no -3 dB point within the lower interval;
  // the steep fall after it has one 30 Hz above the peak, found to 0.5 dB.
  const auto skewed = [](float f) {
    return f <= 3000.0f ? -0.001 * (3000.0 - f) : -0.1 * (f - 3000.0);
  };
  FormantSearch out;
  search_formants(skewed, 8, out);
  ASSERT_EQ(out.formant_freqs.size(), 1u);
  EXPECT_NEAR(out.bandwidths[0], 2.0f * 30.0f, 10.0f);
  const auto wide = [](float f) { return -0.0001 * std::fabs(f - 3000.0); };
  search_formants(wide, 8, out);
  ASSERT_EQ(out.formant_freqs.size(), 1u);
  EXPECT_EQ(out.bandwidths[0], 0.0f);
}

TEST(FindFormants, UniformTubeResonatesLikeAQuarterWaveTube) {
  const auto tube = testing::uniform_tube();
  AcousticWorkspace workspace;
  FormantSearch yielding;
  find_formants(AcousticConfig{}, tube, {}, testing::no_radiation_table(), workspace, yielding);
  ASSERT_EQ(yielding.formant_freqs.size(), 5u);
  EXPECT_NEAR(yielding.formant_freqs[0], 500.0f, 60.0f);
  for (int k = 0; k < 5; ++k) {
    EXPECT_LT(yielding.formant_freqs[k], 500.0f * (2 * k + 1) + 30.0f) << k;
    EXPECT_GT(yielding.formant_freqs[k], 500.0f * (2 * k + 1) - 400.0f) << k;
    if (k > 0) {
      EXPECT_LT(yielding.amplitudes[k], yielding.amplitudes[k - 1]) << k;
    }
    EXPECT_GT(yielding.bandwidths[k], 0.0f);
  }
  EXPECT_GT(yielding.levels.size(), 100u);
  EXPECT_LT(yielding.levels.size(), 400u);
  EXPECT_TRUE(workspace.glottal.nodes.empty());  // released

  AcousticConfig rigid;
  rigid.wall = 0;
  FormantSearch hard;
  find_formants(rigid, tube, {}, testing::no_radiation_table(), workspace, hard);
  ASSERT_GE(hard.formant_freqs.size(), 1u);
  EXPECT_LT(hard.formant_freqs[0], yielding.formant_freqs[0]);
  EXPECT_LT(hard.bandwidths[0], 0.5f * yielding.bandwidths[0]);
}

/// One scan and bandwidth search with the given form of the evaluation.
template <Arithmetic arithmetic>
FormantSearch search_with(const AcousticConfig& config,
                          std::span<const TubeSection> area_function) {
  AcousticWorkspace workspace;
  setup_acoustics(config, area_function, testing::small_nose(), testing::no_radiation_table(),
                  workspace);
  FormantSearch out;
  search_formants(
      [&workspace](float f) { return level_of(evaluate_transfer_with<arithmetic>(workspace, f)); },
      config.max_formants, out);
  return out;
}

// The formant search runs on the quick evaluation (reciprocals instead of
// divisions, no zero source terms). Over whole scans of a uniform and an
// irregular tract, rigid and yielding walls, nasal branch off and on, it
// agrees with the plain evaluation: same scan points and formants, levels
// and amplitudes within 1e-4 dB, bandwidths within 0.5 Hz. (On the machines
// tried so far the two give identical results.)
TEST(FindFormants, QuickEvaluationAgreesWithThePlainOne) {
  struct Case {
    const char* name;
    bool irregular;
    int wall;
    int nasal_tract;
    int Rad_boundary;
  };
  const Case cases[] = {
      {"uniform, walls", false, 1, 0, 1},         {"uniform, rigid", false, 0, 0, 1},
      {"uniform, walls, nasal", false, 1, 1, 1},  {"irregular, walls", true, 1, 0, 1},
      {"irregular, rigid", true, 0, 0, 1},        {"irregular, walls, nasal", true, 1, 1, 1},
      {"irregular, rigid, nasal", true, 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AcousticConfig config;
    config.wall = c.wall;
    config.nasal_tract = c.nasal_tract;
    config.Rad_boundary = c.Rad_boundary;
    config.nasal_coupling_area = 0.4f;
    const auto tract = c.irregular ? testing::irregular_tract() : testing::uniform_tube();
    const FormantSearch quick = search_with<Arithmetic::quick>(config, tract);
    const FormantSearch plain = search_with<Arithmetic::plain>(config, tract);
    ASSERT_EQ(quick.levels.size(), plain.levels.size());
    for (std::size_t i = 0; i < plain.levels.size(); ++i) {
      ASSERT_NEAR(quick.levels[i], plain.levels[i], 1e-4) << "point " << i;
    }
    ASSERT_GE(plain.formant_freqs.size(), 3u);
    ASSERT_EQ(quick.formant_freqs, plain.formant_freqs);
    for (std::size_t k = 0; k < plain.formant_freqs.size(); ++k) {
      EXPECT_NEAR(quick.amplitudes[k], plain.amplitudes[k], 1e-4) << "formant " << k;
      EXPECT_NEAR(quick.bandwidths[k], plain.bandwidths[k], 0.5) << "formant " << k;
    }
  }
}

}  // namespace
}  // namespace tractus::analysis
