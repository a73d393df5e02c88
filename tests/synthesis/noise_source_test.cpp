// The random sequence, the noise shaping and the placement of the sources.
#include "noise_source.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "synthesis_constants.hpp"

namespace tractus::synthesis {
namespace {

TEST(RandomSequence, FollowsTheLinearCongruentialRecurrence) {
  RandomSequence random;
  EXPECT_EQ(random.state(), 1u);
  const std::vector<std::int32_t> expected{41, 18467, 6334, 26500, 19169};
  for (std::int32_t value : expected) EXPECT_EQ(random.next(), value);
  // Values stay within 0..32767 over a long run.
  for (int i = 0; i < 100000; ++i) {
    const std::int32_t value = random.next();
    ASSERT_GE(value, 0);
    ASSERT_LE(value, 32767);
  }
}

TEST(FilterStage, SecondOrderStageIsAHighPass) {
  // Gain at 0 Hz: (b0 + b1 + b2) / (1 + a1 + a2), about -0.0109.
  std::array<float, 3> input{};
  std::array<float, 3> output{};
  const std::array<float, 2> feedback{-1.8977f, 0.9069f};
  const std::array<float, 3> feed_forward{0.9546f, -1.9093f, 0.9546f};
  for (int n = 0; n < 20000; ++n) {
    input[0] = 1.0f;
    filter_stage(input, output, feedback, feed_forward);
  }
  EXPECT_NEAR(output[0], (0.9546 - 1.9093 + 0.9546) / (1 - 1.8977 + 0.9069), 1e-4);
  // The histories have moved: the input of the last step is now the previous one.
  EXPECT_EQ(input[1], 1.0f);
}

TEST(NoiseSample, WarmUpDrawsFourValuesAndAStepOne) {
  NoiseGenerator generator;
  RandomSequence random;
  RandomSequence reference;
  noise_sample(true, generator, random);
  for (int i = 0; i < 4; ++i) reference.next();
  EXPECT_EQ(random.state(), reference.state());
  noise_sample(false, generator, random);
  reference.next();
  EXPECT_EQ(random.state(), reference.state());
}

TEST(NoiseSample, IsZeroMeanShapedNoise) {
  NoiseGenerator generator;
  RandomSequence random;
  double sum = 0.0;
  double sum_of_squares = 0.0;
  constexpr int count = 200000;
  for (int n = 0; n < count; ++n) {
    const double value = noise_sample(false, generator, random);
    EXPECT_EQ(static_cast<float>(value), generator.tilt);
    sum += value;
    sum_of_squares += value * value;
  }
  EXPECT_NEAR(sum / count, 0.0, 0.01);
  EXPECT_GT(sum_of_squares / count, 0.01);
}

// A network of `sections` tract sections with the constriction at `index`.
SimulationState noise_state(std::int32_t sections, std::int32_t index, std::int32_t offset) {
  SimulationState state;
  state.section_count = sections;
  state.tract_elements.records = static_cast<std::size_t>(sections) + 1;
  state.constriction = {index, 0.5f, 1.0f};
  state.glottis = {0.2f, 0.3f};
  state.noise_offset = offset;
  return state;
}

struct PlacementCase {
  std::int32_t sections;
  std::int32_t index;
  std::int32_t offset;
  std::size_t record;
};

class PlaceNoiseSources : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(PlaceNoiseSources, PutsTheConstrictionSourceDownstream) {
  const PlacementCase c = GetParam();
  SimulationState state = noise_state(c.sections, c.index, c.offset);
  place_noise_sources(state, 300.0, draw_noise(state));
  for (std::size_t j = 0; j < state.tract_elements.size(); ++j) {
    if (j == c.record) {
      EXPECT_NE(state.tract_elements.series_source[j], 0.0);
    } else {
      EXPECT_EQ(state.tract_elements.series_source[j], 0.0) << "record " << j;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Offsets, PlaceNoiseSources,
    ::testing::Values(PlacementCase{10, 3, 1, 5}, PlacementCase{10, 3, 0, 4},
                      PlacementCase{10, 3, 6, 10},
                      // Past the lips the source falls back to the constriction outlet.
                      PlacementCase{10, 3, 7, 4},
                      PlacementCase{10, 3, std::numeric_limits<std::int32_t>::max(), 4},
                      PlacementCase{1, 0, 1, 1}));

TEST(PlaceNoiseSources, ScalesWithTheCubeOfTheFlowAndDrawsConstrictionFirst) {
  SimulationState state = noise_state(10, 3, 1);
  // Replicas of the generators and the sequence give the expected draws.
  NoiseGenerator constriction = state.constriction_noise;
  NoiseGenerator glottal = state.glottal_noise;
  RandomSequence random = state.random;
  const double constriction_value = noise_sample(false, constriction, random);
  const double glottal_value = noise_sample(false, glottal, random);

  const double flow = 250.0;
  place_noise_sources(state, flow, draw_noise(state));
  const double flow_cubed = flow * flow * flow;
  const double gain = static_cast<double>(noise_gain);
  EXPECT_DOUBLE_EQ(state.tract_elements.series_source[5],
                   constriction_value * gain * flow_cubed / std::pow(0.5, 2.5));
  EXPECT_DOUBLE_EQ(state.glottis_elements[1].series_source,
                   glottal_value * gain * 0.1 * flow_cubed / std::pow(double{0.2f}, 2.5));
  EXPECT_EQ(state.random.state(), random.state());
}

// When the nose bypasses the constriction, the constriction's source follows
// the cube of the flow through it; the glottis still passes all of it. A
// share left over from a nasal call counts for nothing once the branch is off.
TEST(PlaceNoiseSources, TheConstrictionSourceFollowsTheOralShareOfTheFlow) {
  const NoiseDraw noise{0.3, -0.2};
  SimulationState whole = noise_state(10, 3, 1);
  place_noise_sources(whole, 250.0, noise);
  SimulationState shared = noise_state(10, 3, 1);
  shared.nasal.on = true;
  shared.nasal.oral_flow_share = 0.5;
  place_noise_sources(shared, 250.0, noise);
  EXPECT_DOUBLE_EQ(shared.tract_elements.series_source[5],
                   0.125 * whole.tract_elements.series_source[5]);
  EXPECT_EQ(shared.glottis_elements[1].series_source, whole.glottis_elements[1].series_source);

  SimulationState after_nasal = noise_state(10, 3, 1);
  after_nasal.nasal.oral_flow_share = 0.5;
  place_noise_sources(after_nasal, 250.0, noise);
  EXPECT_EQ(after_nasal.tract_elements.series_source[5], whole.tract_elements.series_source[5]);
}

}  // namespace
}  // namespace tractus::synthesis

namespace tractus::synthesis {
namespace {

TEST(PowerTwoAndAHalf, QuickFormStaysWithinRoundingOfPow) {
  // Areas from a closed section (0.001 cm^2) to far wider than a tract
  // (100 cm^2), evenly spaced in the logarithm.
  double largest_relative_difference = 0.0;
  for (int i = 0; i <= 10000; ++i) {
    const float area = static_cast<float>(0.001 * std::pow(1e5, i / 10000.0));
    const double plain = power_two_and_a_half<Arithmetic::plain>(area);
    const double quick = power_two_and_a_half<Arithmetic::quick>(area);
    largest_relative_difference =
        std::max(largest_relative_difference, std::abs(quick - plain) / plain);
  }
  EXPECT_LE(largest_relative_difference, 0x1p-52);
}

}  // namespace
}  // namespace tractus::synthesis
