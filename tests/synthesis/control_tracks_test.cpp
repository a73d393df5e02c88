// Scalar and area-function breakpoint tracks, evaluated sample by sample.
#include "control_tracks.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tractus::synthesis {
namespace {

// Checks how breakpoint tracks turn into one value per sample, at 10 samples per ms, first for
// scalar tracks and then for tracks of whole area functions. Brace lists become tracks, which are
// stepped from sample 0 upward while the results are recorded and then compared at chosen samples.
// A track is both input and cursor: stepping changes it, so the helpers that run one take it by
// value and leave the caller's copy as it was. A breakpoint's kind describes the segment that
// arrives at it, not the one that leaves it.
struct Breakpoint {
  float time_ms;
  float value;
  std::int32_t kind;
};

// Fills three parallel vectors, entry i of each belonging to breakpoint i, and takes count from
// them once they are complete.
ControlTrack make_track(std::initializer_list<Breakpoint> breakpoints) {
  ControlTrack track;
  for (const Breakpoint& b : breakpoints) {
    track.times.push_back(b.time_ms);
    track.values.push_back(b.value);
    track.kinds.push_back(b.kind);
  }
  track.count = static_cast<std::int32_t>(track.times.size());
  return track;
}

// Values and end flags of samples 0..last.
struct Evaluation {
  std::vector<float> values;
  std::vector<std::int32_t> end_flags;
};

// Visits the samples in order and includes last, so a last of 3 gives 4 entries. The end flag is
// read after the value because the call that gives the value also updates the flag.
Evaluation evaluate(ControlTrack track, std::uint32_t last) {
  Evaluation result;
  for (std::uint32_t k = 0; k <= last; ++k) {
    result.values.push_back(control_track_value(k, track));
    result.end_flags.push_back(track.end_flag);
  }
  return result;
}

// The time in ms is multiplied by 10 and truncated: 0.7f is about 0.69999999, which gives
// 6.9999999 and so sample 6. Rounding that product to single precision first would give 7.
TEST(SampleOfTime, TruncatesTheSinglePrecisionTime) {
  EXPECT_EQ(sample_of_time(0.0f), 0);
  EXPECT_EQ(sample_of_time(0.1f), 1);
  EXPECT_EQ(sample_of_time(100.0f), 1000);
  // float32 0.7 lies just below 0.7.
  EXPECT_EQ(sample_of_time(0.7f), 6);
}

struct ScalarCase {
  const char* name;
  ControlTrack track;
  // Samples must not exceed 250, the last one the test evaluates, since they index the results
  // directly.
  std::vector<std::pair<std::uint32_t, float>> expected;  // sample, value
  double tolerance;
};

class ScalarTrack : public ::testing::TestWithParam<ScalarCase> {};

TEST_P(ScalarTrack, GivesTheValuesOfItsSegments) {
  const ScalarCase& c = GetParam();
  const Evaluation result = evaluate(c.track, 250);
  for (const auto& [k, value] : c.expected) {
    EXPECT_NEAR(result.values[k], value, c.tolerance) << c.name << " at sample " << k;
  }
}

// The first breakpoint's kind 5 does no harm in the linear case because no segment arrives there;
// past the end the line keeps its slope of 2 per 100 samples, hence 3.02 at sample 101. A kind-0
// breakpoint gives its value at its own sample only and 0 elsewhere, yet a following ramp starts
// from that value. With the unknown kind 7 the value 9 is dropped but its time counts: the ramp
// runs from 1 at sample 100 to 5 at sample 200, passing 3 at 150.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ScalarTrack,
    ::testing::Values(ScalarCase{"linear",
                                 make_track({{0, 1, 5}, {10, 3, 1}}),
                                 {{0, 1.0f}, {50, 2.0f}, {100, 3.0f}, {101, 3.02f}},
                                 1e-6},
                      ScalarCase{
                          "half cosine",
                          make_track({{0, 1, 0}, {10, 3, 2}}),
                          {{0, 1.0f}, {25, 1.0f + 2.0f * 0.1464466f}, {50, 2.0f}, {100, 3.0f}},
                          2e-6},
                      ScalarCase{"step",
                                 make_track({{0, 1, 0}, {10, 3, 0}}),
                                 {{0, 0.0f}, {99, 0.0f}, {100, 3.0f}, {150, 0.0f}},
                                 0.0},
                      ScalarCase{"ramp after a step",
                                 make_track({{0, 1, 0}, {10, 3, 0}, {20, 5, 1}}),
                                 {{99, 0.0f}, {100, 3.0f}, {150, 4.0f}, {200, 5.0f}},
                                 1e-6},
                      ScalarCase{"unknown kind is skipped",
                                 make_track({{0, 1, 0}, {10, 9, 7}, {20, 5, 1}}),
                                 {{0, 0.0f}, {99, 0.0f}, {100, 1.0f}, {150, 3.0f}, {200, 5.0f}},
                                 1e-6},
                      ScalarCase{"zero before a late first breakpoint",
                                 make_track({{5, 2, 1}, {10, 4, 1}}),
                                 {{0, 0.0f}, {49, 0.0f}, {50, 2.0f}, {75, 3.0f}, {100, 4.0f}},
                                 1e-6}),
    [](const auto& param_info) {
      // GoogleTest accepts only letters, digits and underscores in parameter names, so the spaces
      // of the readable case names are replaced.
      std::string name = param_info.param.name;
      for (char& ch : name) {
        if (ch == ' ') ch = '_';
      }
      return name;
    });

// The last breakpoint at 10 ms is sample 100; the flag rises exactly there and stays up
// afterwards.
TEST(ScalarTrackEnd, SetsTheEndFlagAtTheLastBreakpoint) {
  const Evaluation result = evaluate(make_track({{0, 1, 0}, {10, 3, 1}}), 120);
  EXPECT_EQ(result.end_flags[99], 0);
  EXPECT_EQ(result.end_flags[100], 1);
  EXPECT_EQ(result.end_flags[120], 1);
}

TEST(ScalarTrackEnd, HalfCosineSwingsBackAfterTheLastBreakpoint) {
  // Past its end a kind-2 track follows its cosine further: a period of 2D.
  const Evaluation result = evaluate(make_track({{0, 1, 0}, {10, 3, 2}}), 300);
  // The track follows 2 - cos(pi * k / 100), which is back at the start value 1 for k = 200 and at
  // the target 3 for k = 300.
  EXPECT_NEAR(result.values[200], 1.0f, 1e-5);
  EXPECT_NEAR(result.values[300], 3.0f, 1e-5);
}

TEST(ScalarTrackEnd, TrackWithoutColumnsEndsAtOnceWithZero) {
  const Evaluation result = evaluate(ControlTrack{}, 3);
  EXPECT_EQ(result.end_flags[0], 1);
  EXPECT_EQ(result.values, std::vector<float>(4, 0.0f));
}

// With one column the first breakpoint is also the last, so its value and the end flag come at the
// same sample.
TEST(ScalarTrackEnd, SingleColumnAtZeroEndsAtSampleZero) {
  const Evaluation result = evaluate(make_track({{0, 2, 1}}), 2);
  EXPECT_EQ(result.end_flags[0], 1);
  EXPECT_EQ(result.values[0], 2.0f);
}

// The first argument counts up to the target: -100 is the start of a 100-sample transition, where
// the cosine is -1, and -1 is the sample before its end. The lower bound makes the test fail if
// the ripple vanishes and only the plain cosine is left.
TEST(TransitionWindow, RippleStaysWithinOnePercent) {
  double largest = 0.0;
  for (std::int32_t a = -100; a <= -1; ++a) {
    const double plain = std::cos(3.141593 / 100 * a);
    largest = std::max(largest, std::abs(transition_window(a, 100) - plain));
  }
  EXPECT_GT(largest, 0.005);
  EXPECT_LE(largest, 0.01);
}

// The angle here is close to a quarter turn, where the cosine is about -1.7e-7 and comes entirely
// from the rounding of 3.141593. A more exact pi in the window would therefore fail this
// comparison.
TEST(TransitionWindow, ShortAndEmptyTransitions) {
  // Shorter than 5 samples: no ripple period, plain cosine.
  EXPECT_DOUBLE_EQ(transition_window(-2, 4), std::cos(3.141593 / 4 * -2));
  // No duration yet: the window holds the target.
  EXPECT_EQ(transition_window(-3, 0), 1.0);
  EXPECT_EQ(transition_window(5, -2), 1.0);
}

// An area-function track of two sections from columns of (time, kind,
// offset) and the area of both sections.
struct Column {
  float time_ms;
  std::int32_t kind;
  // A negative offset leaves the current noise offset unchanged.
  std::int32_t offset;
  float area;
};

// Each column carries one area per section, so its two entries have to agree with the section
// count of 2.
AreaTrack make_area_track(std::initializer_list<Column> columns, float length = 0.5f) {
  AreaTrack track;
  track.section_count = 2;
  track.section_length = length;
  for (const Column& c : columns) {
    track.times.push_back(c.time_ms);
    track.kinds.push_back(c.kind);
    track.offsets.push_back(c.offset);
    track.columns.push_back({c.area, c.area});
  }
  track.count = static_cast<std::int32_t>(track.times.size());
  return track;
}

// The area of section 1 for samples 0..last, and the noise offset at the end.
struct AreaRun {
  std::vector<float> areas;
  std::vector<float> lengths;
  std::int32_t noise_offset = 1;
};

// The targets live across all steps, so a sample at which the track writes nothing repeats the
// previous area. A step returns an offset only when it sets one; the last one returned wins, and
// without any the starting value stays.
AreaRun run_area_track(AreaTrack track, std::uint32_t last, std::int32_t noise_offset = 1) {
  AreaRun run;
  std::vector<TubeSection> targets;
  for (std::uint32_t k = 0; k <= last; ++k) {
    if (const auto offset = area_track_step(k, track, targets)) noise_offset = *offset;
    // The checked access throws unless the first step has already sized the empty vector to both
    // sections.
    run.areas.push_back(targets.at(1).area);
    run.lengths.push_back(targets.at(1).length);
  }
  run.noise_offset = noise_offset;
  return run;
}

TEST(AreaTrackStep, LinearSegmentMovesEverySection) {
  const AreaRun run = run_area_track(make_area_track({{0, 1, -1, 1.0f}, {10, 1, -1, 3.0f}}), 150);
  EXPECT_FLOAT_EQ(run.areas[0], 1.0f);
  EXPECT_FLOAT_EQ(run.areas[50], 2.0f);
  EXPECT_FLOAT_EQ(run.lengths[50], 0.5f);
  // At the last column nothing is written; then the line goes on.
  EXPECT_FLOAT_EQ(run.areas[100], run.areas[99]);
  // Half a segment past the end, the line has reached 1 + 2 * 1.5 = 4.
  EXPECT_FLOAT_EQ(run.areas[150], 4.0f);
}

// Until sample 100 the targets keep the zeros they were created with, lengths included. The column
// at 10 ms still serves as the start of the next line, which passes (2 + 4) / 2 = 3 at sample 150.
TEST(AreaTrackStep, KindZeroLeavesTheTargetsAlone) {
  const AreaRun run = run_area_track(
      make_area_track({{0, 1, -1, 1.0f}, {10, 0, -1, 2.0f}, {20, 1, -1, 4.0f}}), 200);
  EXPECT_EQ(run.areas[0], 0.0f);
  EXPECT_EQ(run.lengths[99], 0.0f);
  EXPECT_FLOAT_EQ(run.areas[100], 2.0f);
  EXPECT_FLOAT_EQ(run.areas[150], 3.0f);
}

TEST(AreaTrackStep, HalfCosineStaysWithinTheRippleOfAPlainHalfCosine) {
  const AreaRun run = run_area_track(make_area_track({{0, 1, -1, 1.0f}, {10, 2, -1, 3.0f}}), 99);
  // The ripple scales with half the change of area, (3 - 1) / 2 = 1, so one percent of that bounds
  // the deviation; the extra 1e-6 covers single-precision rounding.
  const double half_change = 1.0;
  for (std::uint32_t k = 0; k < 100; ++k) {
    const double plain = 2.0 - std::cos(3.141593 * k / 100.0) * half_change;
    EXPECT_NEAR(run.areas[k], plain, 0.01 * half_change + 1e-6) << k;
  }
}

// A half-cosine transition as long as one taken before reuses the windows
// of that one; every target must be the one a track that forms each
// window afresh gives, through transitions of one length, another length,
// and the first length again.
TEST(AreaTrackStep, KeptWindowsGiveWhatFreshWindowsGive) {
  // The half cosines last 100, 100, 70 and 100 samples, followed by a line of 100.
  const AreaTrack track = make_area_track({{0, 1, -1, 1.0f},
                                           {10, 2, -1, 3.0f},
                                           {20, 2, -1, 0.5f},
                                           {27, 2, -1, 2.5f},
                                           {37, 2, -1, 0.2f},
                                           {47, 1, -1, 0.2f}});
  AreaTrack kept = track;
  AreaTrack fresh = track;
  std::vector<TubeSection> kept_targets;
  std::vector<TubeSection> fresh_targets;
  for (std::uint32_t k = 0; k <= 480; ++k) {
    (void)area_track_step(k, kept, kept_targets);
    // No transition has this duration, so windows kept from the step before cannot match and be
    // reused.
    fresh.window_duration = -1;
    (void)area_track_step(k, fresh, fresh_targets);
    ASSERT_EQ(kept_targets.at(1).area, fresh_targets.at(1).area) << "sample " << k;
    ASSERT_EQ(kept_targets.at(1).length, fresh_targets.at(1).length) << "sample " << k;
  }
  // The last half cosine, from 27 to 37 ms, leaves its 100 samples here; the line after it does
  // not touch the value.
  EXPECT_EQ(kept.window_duration, 100);
}

struct LateStartCase {
  std::int32_t first_kind;
  float expected_area;
};

class AreaTrackLateStart : public ::testing::TestWithParam<LateStartCase> {};

// The first column lies at sample 50, so 49 is the last sample before it. Kinds 1 and 2 hold its
// area of 2 from sample 0 on, unlike a scalar track, which gives 0 there; kind 0 writes nothing.
TEST_P(AreaTrackLateStart, WritesTheFirstColumnOrNothingBeforeIt) {
  const LateStartCase c = GetParam();
  const AreaRun run =
      run_area_track(make_area_track({{5, c.first_kind, -1, 2.0f}, {10, 1, -1, 4.0f}}), 49);
  EXPECT_EQ(run.areas[0], c.expected_area);
  EXPECT_EQ(run.areas[49], c.expected_area);
}

INSTANTIATE_TEST_SUITE_P(Kinds, AreaTrackLateStart,
                         ::testing::Values(LateStartCase{0, 0.0f}, LateStartCase{1, 2.0f},
                                           LateStartCase{2, 2.0f}));

// Sample 0 is already the last column, where nothing is written, so even the length stays 0. A
// scalar track gives its value in the same situation.
TEST(AreaTrackStep, SingleColumnAtZeroStartsFromZeroTargets) {
  const AreaRun run = run_area_track(make_area_track({{0, 1, -1, 2.0f}}), 0);
  EXPECT_EQ(run.areas[0], 0.0f);
  EXPECT_EQ(run.lengths[0], 0.0f);
}

// The runs go on past the second column at sample 100, so both columns have their turn. An offset
// of 0 counts as a real one and replaces the 3, while -1 and -3 leave the starting 7.
TEST(AreaTrackStep, NoiseOffsetTakesOnlyNonNegativeOffsets) {
  EXPECT_EQ(run_area_track(make_area_track({{0, 1, 2, 1.0f}, {10, 1, -1, 1.0f}}), 150).noise_offset,
            2);
  EXPECT_EQ(
      run_area_track(make_area_track({{0, 1, -1, 1.0f}, {10, 1, -3, 1.0f}}), 150, 7).noise_offset,
      7);
  EXPECT_EQ(run_area_track(make_area_track({{0, 1, 3, 1.0f}, {10, 1, 0, 1.0f}}), 150).noise_offset,
            0);
}

}  // namespace
}  // namespace tractus::synthesis
