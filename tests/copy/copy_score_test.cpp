// The score of a copy from its frames: the glottis and the constrictions
// move over the time an articulator takes, never within one frame; a voice
// far above the talker's and a creaky vowel taken for noise are spoken as
// what they are; the noise sources follow the Reynolds law.
#include "copy_score.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "copy_fixture.hpp"
#include "tractus/text_sink.hpp"

namespace tractus::copy {
namespace {

using recording::FrameLabel;

// A frame of 10 ms at the neutral articulation.
CopyFrame frame_of(int k, FrameLabel label, double f0_hz, double intensity_db,
                   double centroid_hz = std::nan("")) {
  CopyFrame frame;
  frame.time_s = (k + 0.5) * 0.01;
  frame.label = label;
  frame.f0_hz = f0_hz;
  frame.intensity_db = intensity_db;
  frame.noise_centroid_hz = centroid_hz;
  return frame;
}

// Frames 0-9 a vowel at 100 Hz, 10-15 a fricative (centroid 5 kHz), 16-25
// a vowel again with one frame (21) tracked at 550 Hz, 26-30 noise as loud
// as the vowel and low (a creaky vowel), 31-34 a soft low noise
// (aspiration), 35-39 silence.
std::vector<CopyFrame> fixture_frames() {
  std::vector<CopyFrame> frames;
  const double nan = std::nan("");
  for (int k = 0; k < 40; ++k) {
    if (k < 10 || (k >= 16 && k < 26)) {
      frames.push_back(frame_of(k, FrameLabel::voiced, k == 21 ? 550.0 : 100.0, 70.0));
    } else if (k < 16) {
      frames.push_back(frame_of(k, FrameLabel::unvoiced, nan, 60.0, 5000.0));
    } else if (k < 31) {
      frames.push_back(frame_of(k, FrameLabel::unvoiced, nan, 70.0, 900.0));
    } else if (k < 35) {
      frames.push_back(frame_of(k, FrameLabel::unvoiced, nan, 40.0, 900.0));
    } else {
      frames.push_back(frame_of(k, FrameLabel::silence, nan, 20.0));
    }
  }
  return frames;
}

struct BuiltScore {
  std::vector<CopyFrame> frames;
  utterance::Score score;
};

const BuiltScore& built() {
  static const BuiltScore result = [] {
    NullSink discard;
    const analysis::AnalysisData model(test::data_folders(), analysis::default_tractcfg, discard);
    BuiltScore built{fixture_frames(), {}};
    built.score = copy_score(built.frames, 0.4, model, CopyVoice{}, 1.0, 17);
    return built;
  }();
  return result;
}

double narrowest(const utterance::AreaBreakpoint& column) {
  return *std::min_element(column.areas.begin(), column.areas.end());
}

TEST(CopyScore, TheGlottisOpensAndClosesOverThreeFrames) {
  const BuiltScore& b = built();
  const CopyVoice voice;
  // The tracks hold a first and a last breakpoint beside the frames'.
  ASSERT_EQ(b.score.TAg0.size(), b.frames.size() + 2);
  for (std::size_t k = 1; k < b.score.TAg0.size(); ++k) {
    EXPECT_LE(std::abs(b.score.TAg0[k].value - b.score.TAg0[k - 1].value),
              0.5 * voice.open_cm2 + 1e-12)
        << k;
    EXPECT_LE(std::abs(b.score.TAgP[k].value - b.score.TAgP[k - 1].value),
              0.5 * voice.pulse_area_cm2 + 1e-12)
        << k;
  }
  // Within a run each frame has its label's glottis.
  EXPECT_DOUBLE_EQ(b.frames[5].slow_area_cm2, voice.slow_area_cm2);
  EXPECT_DOUBLE_EQ(b.frames[5].pulse_area_cm2, voice.pulse_area_cm2);
  EXPECT_DOUBLE_EQ(b.frames[12].slow_area_cm2, voice.open_cm2);
  EXPECT_DOUBLE_EQ(b.frames[12].pulse_area_cm2, 0.0);
  EXPECT_DOUBLE_EQ(b.frames[37].slow_area_cm2, 0.0);
  EXPECT_DOUBLE_EQ(b.frames[37].pulse_area_cm2, 0.0);
  for (std::size_t k = 0; k < b.frames.size(); ++k) {
    EXPECT_EQ(b.score.TAg0[k + 1].value, b.frames[k].slow_area_cm2) << k;
    EXPECT_EQ(b.score.TAgP[k + 1].value, b.frames[k].pulse_area_cm2) << k;
  }
}

TEST(CopyScore, AsksForTheReynoldsLawOfTheNoiseSources) {
  // The noise of the open glottis and of the constriction at the level of
  // speech, not the cubic law's, some 20 dB weaker.
  EXPECT_EQ(built().score.turbulence, synthesis::Turbulence::reynolds);
}

TEST(CopyScore, AConstrictionFormsAndReleasesOverTwoFramesAtOnePlace) {
  const BuiltScore& b = built();
  const std::vector<utterance::AreaBreakpoint>& columns = b.score.area_functions;
  ASSERT_EQ(columns.size(), b.frames.size());
  const double place = b.frames[10].constriction_cm;
  ASSERT_TRUE(std::isfinite(place));
  for (int k = 8; k <= 17; ++k) {
    EXPECT_DOUBLE_EQ(b.frames[k].constriction_cm, place) << k;
    EXPECT_GE(columns[k].noise_offset, 0.0) << k;
  }
  EXPECT_TRUE(std::isnan(b.frames[7].constriction_cm));
  EXPECT_TRUE(std::isnan(b.frames[18].constriction_cm));
  // Narrowing step by step: open, two thirds and one third of the way on
  // a logarithmic scale, then the constriction's own 0.15 cm^2.
  EXPECT_NEAR(narrowest(columns[12]), 0.15, 1e-6);
  EXPECT_GT(narrowest(columns[7]), narrowest(columns[8]));
  EXPECT_GT(narrowest(columns[8]), narrowest(columns[9]));
  EXPECT_GT(narrowest(columns[9]), narrowest(columns[10]));
  EXPECT_LT(narrowest(columns[17]), narrowest(columns[18]));
  EXPECT_GT(narrowest(columns[17]), narrowest(columns[16]));
}

TEST(CopyScore, AVoiceFarAboveTheTalkersAndACreakyVowelAreSpokenAsWhatTheyAre) {
  const BuiltScore& b = built();
  const CopyVoice voice;
  // Frame 21 at 550 Hz for a voice of 100 Hz: no pulses of its own, and
  // the F0 track keeps to the talker's.
  EXPECT_DOUBLE_EQ(b.score.TF0[22].value, 100.0);
  EXPECT_LT(b.frames[21].pulse_area_cm2, voice.pulse_area_cm2);
  EXPECT_GT(b.frames[21].slow_area_cm2, 0.0);
  // The loud low noise is voiced at the F0 before it; the soft one is the
  // open glottis' breath.
  EXPECT_DOUBLE_EQ(b.frames[28].pulse_area_cm2, voice.pulse_area_cm2);
  EXPECT_DOUBLE_EQ(b.frames[28].slow_area_cm2, voice.slow_area_cm2);
  EXPECT_DOUBLE_EQ(b.score.TF0[29].value, 100.0);
  EXPECT_DOUBLE_EQ(b.frames[32].pulse_area_cm2, 0.0);
  EXPECT_DOUBLE_EQ(b.frames[32].slow_area_cm2, voice.open_cm2);
  for (const utterance::Breakpoint& f0 : b.score.TF0) EXPECT_DOUBLE_EQ(f0.value, 100.0);
}

}  // namespace
}  // namespace tractus::copy
