// The glottal source: the pulse generator, the pulse schedule and the
// smoothing of the glottal area.
#include "glottal_source.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "control_tracks.hpp"

namespace tractus::synthesis {
namespace {

// The pulse of one period T with amplitude 1, sample by sample.
std::vector<float> one_period(std::int32_t period, GlottalPulse& pulse) {
  std::vector<float> values;
  // The generator takes the period from pending and sets it to 0, which marks the request as
  // consumed.
  std::int32_t pending = period;
  for (std::int32_t n = 0; n < period; ++n) values.push_back(glottal_pulse(pulse, 1.0f, pending));
  EXPECT_EQ(pending, 0);
  return values;
}

// The opening lengths in the table equal 0.36 times the period with the fraction dropped: 100
// gives 36, 3 gives 1.08 and so 1, and 2 gives 0.72 and so 0.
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
  // The closed phase starts right after opening and closing. For a period of 100 that is 36 + 25 =
  // 61, so samples 61 to 99 must be exactly zero; for periods 1 and 2 it is the whole period.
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
  // Half way through the opening the pulse is near half the amplitude, but the tolerance is
  // narrower than the gap to 0.5, so an exact 0.5 would fail.
  EXPECT_NEAR(values[18], 0.49998f, 1e-5);
  EXPECT_EQ(values[36], 1.0f);  // the closing starts at exactly the amplitude
  EXPECT_NEAR(values[60], 0.04676f, 1e-5);
  EXPECT_EQ(values[61], 0.0f);
  for (std::size_t n = 1; n < 36; ++n) EXPECT_GT(values[n], values[n - 1]) << n;
  for (std::size_t n = 37; n < 61; ++n) EXPECT_LT(values[n], values[n - 1]) << n;
}

// One generator runs all three periods, so each must leave it ready for the next. With period 4
// the closing is one sample long and shows the peak at sample 1; with period 3 it has no samples,
// so the peak never appears.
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
  // The first pulse has run its full 100 samples, so a new request can start the second one.
  pending = 100;
  EXPECT_EQ(glottal_pulse(pulse, 5.0f, pending), 0.0f);
  for (int n = 1; n < 36; ++n) glottal_pulse(pulse, 1.0f, pending);
  // This is sample 36 of the second pulse. It peaks at 5, the amplitude given at its sample 0,
  // although every later call passed 1.
  EXPECT_EQ(glottal_pulse(pulse, 1.0f, pending), 5.0f);
}

TEST(GlottalPulse, IdleGeneratorGivesZero) {
  GlottalPulse pulse;
  std::int32_t pending = 0;
  for (int n = 0; n < 5; ++n) EXPECT_EQ(glottal_pulse(pulse, 1.0f, pending), 0.0f);
}

TEST(SmoothGlottalArea, StartsAtFiveNinthsAndApproachesTheInput) {
  float area = smooth_glottal_area(0.0f, 0.1f, 0.0f);
  EXPECT_FLOAT_EQ(area, 0.1f * 5.0f / 9.0f);
  // Feeding each result back as the previous area must settle on the input itself, not on a scaled
  // copy of it.
  for (int k = 0; k < 200; ++k) area = smooth_glottal_area(0.0f, 0.1f, area);
  EXPECT_NEAR(area, 0.1f, 1e-6);
}

// Each breakpoint is time in milliseconds, value and kind. The kind travels as a float and is cast
// back to an integer.
ControlTrack f0_track(std::initializer_list<std::array<float, 3>> breakpoints) {
  ControlTrack track;
  for (const auto& b : breakpoints) {
    track.times.push_back(b[0]);
    track.values.push_back(b[1]);
    track.kinds.push_back(static_cast<std::int32_t>(b[2]));
  }
  track.count = static_cast<std::int32_t>(track.times.size());
  return track;
}

// Samples at which pulses start, and their periods.
std::vector<std::pair<std::uint32_t, std::int32_t>> pulse_starts(ControlTrack track,
                                                                 std::uint32_t last) {
  std::vector<std::pair<std::uint32_t, std::int32_t>> starts;
  std::int32_t next_pulse = 0;
  std::int32_t pending = 0;
  for (std::uint32_t k = 0; k <= last; ++k) {
    const float f0 = control_track_value(k, track);
    pulse_schedule(k, f0, track, next_pulse, pending);
    // A positive pending period means that a pulse starts at sample k. Clearing it afterwards
    // stands in for the generator, which would consume it; otherwise the same pulse would be
    // recorded again at the next sample.
    if (pending > 0) starts.emplace_back(k, pending);
    pending = 0;
  }
  return starts;
}

TEST(PulseSchedule, PulsesFollowTheF0Track) {
  // Kind 0 up to 10 ms, then 100 Hz held.
  const auto starts = pulse_starts(f0_track({{0, 100, 0}, {10, 100, 0}, {50, 100, 1}}), 400);
  // At ten samples per millisecond, 100 Hz gives a period of 100 samples. The start at 400 counts
  // because the last sample is included.
  const std::vector<std::pair<std::uint32_t, std::int32_t>> expected{
      {100, 100}, {200, 100}, {300, 100}, {400, 100}};
  EXPECT_EQ(starts, expected);
}

TEST(PulseSchedule, ZeroF0StopsPulsesUntilAStepSegment) {
  // F0 falls to 0 at 20 ms, rises again, and is stepped at 40 ms.
  const auto starts = pulse_starts(
      f0_track({{0, 100, 0}, {20, 0, 1}, {30, 200, 1}, {40, 200, 0}, {60, 200, 1}}), 600);
  // Stops the test here if there are too few pulses, before starts[0] and starts.back() are read.
  ASSERT_GE(starts.size(), 3u);
  EXPECT_EQ(starts[0].first, 0u);
  // Nothing between the due sample at which f0 was 0 and the kind-0 segment.
  for (const auto& [k, period] : starts) EXPECT_TRUE(k < 200 || k >= 400) << k;
  // 200 Hz gives 10000 / 200 = 50 samples.
  EXPECT_EQ(starts.back().second, 50);
}

TEST(PulseSchedule, PeriodsBeyondThirtyTwoBitsStartNoPulse) {
  // The frequency is tiny but not zero, so the period would be about 1e34 samples, far above the
  // 32-bit limit of 2147483647.
  const auto starts = pulse_starts(f0_track({{0, 1e-30f, 0}, {10, 1e-30f, 1}}), 200);
  EXPECT_TRUE(starts.empty());
}

}  // namespace
}  // namespace tractus::synthesis
