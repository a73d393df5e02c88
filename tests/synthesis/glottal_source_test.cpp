// The glottal pulse generator.
#include "glottal_source.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace tractus::synthesis {
namespace {

// The pulse of one period T with amplitude 1, sample by sample.
std::vector<float> one_period(std::int32_t period, GlottalPulse& pulse) {
  std::vector<float> values;
  std::int32_t pending = period;
  for (std::int32_t n = 0; n < period; ++n) values.push_back(glottal_pulse(pulse, 1.0f, pending));
  EXPECT_EQ(pending, 0);
  return values;
}

struct PhaseCase {
  std::int32_t period;
  std::int32_t opening;
  std::int32_t closing;
};

class PulsePhases : public ::testing::TestWithParam<PhaseCase> {};

TEST_P(PulsePhases, SplitThePeriodAndCloseExactly) {
  const PhaseCase c = GetParam();
  GlottalPulse pulse;
  const std::vector<float> values = one_period(c.period, pulse);
  EXPECT_EQ(pulse.opening_length, c.opening);
  EXPECT_EQ(pulse.closing_length, c.closing);
  EXPECT_EQ(pulse.pulse_length, c.opening + c.closing);
  EXPECT_EQ(values[0], 0.0f);
  const std::size_t closed_from =
      static_cast<std::size_t>(c.opening) + static_cast<std::size_t>(c.closing);
  for (std::size_t n = closed_from; n < values.size(); ++n) {
    EXPECT_EQ(values[n], 0.0f) << "closed phase, sample " << n;
  }
}

INSTANTIATE_TEST_SUITE_P(Periods, PulsePhases,
                         ::testing::Values(PhaseCase{100, 36, 25}, PhaseCase{50, 18, 12},
                                           PhaseCase{200, 72, 51}, PhaseCase{4, 1, 1},
                                           PhaseCase{3, 1, 0}, PhaseCase{2, 0, 0},
                                           PhaseCase{1, 0, 0}));

TEST(GlottalPulse, ValuesOfAHundredSamplePeriod) {
  GlottalPulse pulse;
  const std::vector<float> values = one_period(100, pulse);
  EXPECT_NEAR(values[18], 0.49998f, 1e-5);
  EXPECT_EQ(values[36], 1.0f);  // the closing starts at exactly the amplitude
  EXPECT_NEAR(values[60], 0.04676f, 1e-5);
  EXPECT_EQ(values[61], 0.0f);
  for (std::size_t n = 1; n < 36; ++n) EXPECT_GT(values[n], values[n - 1]) << n;
  for (std::size_t n = 37; n < 61; ++n) EXPECT_LT(values[n], values[n - 1]) << n;
}

TEST(GlottalPulse, ShortPeriods) {
  GlottalPulse pulse;
  EXPECT_EQ(one_period(4, pulse), (std::vector<float>{0.0f, 1.0f, 0.0f, 0.0f}));
  EXPECT_EQ(one_period(3, pulse), (std::vector<float>{0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(one_period(2, pulse), (std::vector<float>{0.0f, 0.0f}));
}

TEST(GlottalPulse, AmplitudeIsTakenOncePerPulse) {
  GlottalPulse pulse;
  std::int32_t pending = 100;
  std::vector<float> values;
  for (int n = 0; n < 100; ++n)
    values.push_back(glottal_pulse(pulse, n < 10 ? 1.0f : 5.0f, pending));
  EXPECT_EQ(values[36], 1.0f);
  pending = 100;
  EXPECT_EQ(glottal_pulse(pulse, 5.0f, pending), 0.0f);
  for (int n = 1; n < 36; ++n) glottal_pulse(pulse, 1.0f, pending);
  EXPECT_EQ(glottal_pulse(pulse, 1.0f, pending), 5.0f);
}

TEST(GlottalPulse, IdleGeneratorGivesZero) {
  GlottalPulse pulse;
  std::int32_t pending = 0;
  for (int n = 0; n < 5; ++n) EXPECT_EQ(glottal_pulse(pulse, 1.0f, pending), 0.0f);
}

}  // namespace
}  // namespace tractus::synthesis
