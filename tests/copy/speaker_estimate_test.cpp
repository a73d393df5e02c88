// The vowels a size fit gets from a recording, and the speaker of a size
// and an F0.
#include "speaker_estimate.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace tractus::copy {
namespace {

using recording::FrameLabel;
using recording::RecordingFrame;

RecordingFrame voiced(std::array<double, 4> formants, double bandwidth = 80.0,
                      double intensity = 70.0) {
  RecordingFrame frame;
  frame.label = FrameLabel::voiced;
  frame.f0_hz = 120.0;
  frame.formants_hz = formants;
  frame.bandwidths_hz = {bandwidth, bandwidth, bandwidth, bandwidth};
  frame.intensity_db = intensity;
  return frame;
}

TEST(SpeakerEstimate, GathersTheVoicedFramesIntoVowels) {
  // Ten frames of an /a/ and ten of an /i/, with a stray frame of wide
  // bandwidths and one too quiet, which are left out, and an unvoiced one.
  recording::RecordingAnalysis analysis;
  for (int k = 0; k < 10; ++k) {
    analysis.frames.push_back(voiced({700.0 + k, 1200.0, 2600.0, 3500.0}));
    analysis.frames.push_back(voiced({300.0, 2300.0 + k, 3000.0, 3700.0}));
  }
  analysis.frames.push_back(voiced({500.0, 1500.0, 2500.0, 3500.0}, 600.0));
  analysis.frames.push_back(voiced({500.0, 1500.0, 2500.0, 3500.0}, 80.0, 40.0));
  RecordingFrame noise;
  noise.label = FrameLabel::unvoiced;
  analysis.frames.push_back(noise);

  const std::vector<inversion::VowelFormants> vowels = representative_vowels(analysis, 5);
  // 20 frames make at most 4 groups of 5; the two vowels lie in groups of
  // their own.
  ASSERT_GE(vowels.size(), 2U);
  ASSERT_LE(vowels.size(), 4U);
  bool open = false;
  bool close = false;
  for (const inversion::VowelFormants& vowel : vowels) {
    open = open || (vowel.targets_hz[0] >= 700.0 && vowel.targets_hz[1] == 1200.0);
    close = close || (vowel.targets_hz[0] == 300.0 && vowel.targets_hz[1] >= 2300.0);
    EXPECT_TRUE(vowel.targets_hz[0] >= 700.0 || vowel.targets_hz[0] == 300.0);
  }
  EXPECT_TRUE(open && close);
  EXPECT_EQ(representative_vowels(analysis, 1).size(), 1U);
  EXPECT_TRUE(representative_vowels(recording::RecordingAnalysis{}, 5).empty());
  EXPECT_DOUBLE_EQ(median_f0(analysis), 120.0);
}

TEST(SpeakerEstimate, NamesTheSpeakerByF0AndSize) {
  const struct {
    double f0;
    double size;
    const char* speaker;
  } cases[] = {
      {110.0, 1.0, "male"},    {160.0, 0.8, "male"},    {170.0, 0.95, "female"},
      {190.0, 0.75, "female"}, {260.0, 0.85, "female"}, {210.0, 0.82, "child"},
      {300.0, 0.72, "child"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(speaker_of(c.f0, c.size), c.speaker) << c.f0 << " Hz, size " << c.size;
  }
}

TEST(SpeakerEstimate, SpreadsTheModelsTriedFromTheSmallestToTheLargest) {
  std::vector<inversion::SizedModel> models;
  for (int i = 0; i < 15; ++i) models.push_back({0.72 + 0.02 * i, {}});
  const std::vector<inversion::SizedModel> spread = spread_models(models, 5);
  ASSERT_EQ(spread.size(), 5U);
  EXPECT_DOUBLE_EQ(spread.front().size, 0.72);
  EXPECT_DOUBLE_EQ(spread[2].size, models[7].size);
  EXPECT_DOUBLE_EQ(spread.back().size, models.back().size);
  EXPECT_EQ(spread_models(models, 20).size(), 15U);
}

}  // namespace
}  // namespace tractus::copy
