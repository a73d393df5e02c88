// The steps of the recording analysis on inputs whose answers are known:
// the resampler, Burg's predictor and its roots, the formant tracker and the
// F0 path.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "burg_lpc.hpp"
#include "formant_tracking.hpp"
#include "made_signals.hpp"
#include "pitch_tracking.hpp"
#include "resampling.hpp"

namespace tractus::recording {
namespace {

using test::pi;

std::vector<double> sine(double rate_hz, double hz, std::size_t count) {
  std::vector<double> values(count);
  for (std::size_t n = 0; n < count; ++n) {
    values[n] = std::sin(2.0 * pi * hz * static_cast<double>(n) / rate_hz);
  }
  return values;
}

TEST(Resample, KeepsWhatLiesBelowTheNewNyquistFrequencyAndRemovesWhatLiesAbove) {
  const std::vector<double> passed = resample(sine(44100.0, 1000.0, 44100), 44100.0, 10000.0);
  ASSERT_EQ(passed.size(), 10000U);
  const std::vector<double> expected = sine(10000.0, 1000.0, 10000);
  const std::vector<double> folded = resample(sine(44100.0, 6000.0, 44100), 44100.0, 10000.0);
  // Away from the ends, where the kernel reaches past the signal.
  for (std::size_t n = 500; n < 9500; ++n) {
    EXPECT_NEAR(passed[n], expected[n], 1e-3) << n;
    EXPECT_NEAR(folded[n], 0.0, 1e-3) << n;
  }
  // Up, the samples between are the band-limited signal's.
  const std::vector<double> up = resample(sine(8000.0, 440.0, 8000), 8000.0, 10000.0);
  const std::vector<double> up_expected = sine(10000.0, 440.0, 10000);
  for (std::size_t n = 500; n < 9500; ++n) EXPECT_NEAR(up[n], up_expected[n], 1e-3) << n;
  EXPECT_EQ(resample(expected, 10000.0, 10000.0), expected);
}

TEST(BurgPredictor, FindsTheResonanceOfATwoPoleProcess) {
  // White noise through one resonance at 1000 Hz, 100 Hz wide, at 10 kHz.
  const double rate = 10000.0;
  const double radius = std::exp(-pi * 100.0 / rate);
  const double a1 = 2.0 * radius * std::cos(2.0 * pi * 1000.0 / rate);
  const double a2 = -radius * radius;
  std::vector<double> signal = test::white_noise(20000, 1.0);
  for (std::size_t n = 2; n < signal.size(); ++n) {
    signal[n] += a1 * signal[n - 1] + a2 * signal[n - 2];
  }
  const std::vector<double> predictor = burg_coefficients(signal, 2);
  EXPECT_NEAR(predictor[0], a1, 0.01);
  EXPECT_NEAR(predictor[1], a2, 0.01);
  const std::vector<Resonance> found = resonances(predictor_roots(predictor), rate, 50.0, 4950.0);
  ASSERT_EQ(found.size(), 1U);
  EXPECT_NEAR(found[0].frequency_hz, 1000.0, 5.0);
  EXPECT_NEAR(found[0].bandwidth_hz, 100.0, 10.0);
  // A frame of zeros has no predictor to speak of, and no resonance.
  EXPECT_TRUE(resonances(predictor_roots(burg_coefficients(std::vector<double>(500), 10)), rate,
                         50.0, 4950.0)
                  .empty());
}

TEST(PredictorRoots, AreThoseOfThePolynomialAndOutsideOnesAreMirrored) {
  // (z - 0.5)(z^2 - 2 r cos(t) z + r^2): z^3 - a1 z^2 - a2 z - a3.
  const double r = 0.95;
  const double t = 2.0 * pi * 0.1;
  const double b = -2.0 * r * std::cos(t);
  const double c = r * r;
  const std::vector<double> a{-(b - 0.5), -(c - 0.5 * b), 0.5 * c};
  const std::vector<Root> roots = predictor_roots(a);
  ASSERT_EQ(roots.size(), 3U);
  const std::vector<Resonance> found = resonances(roots, 10000.0, 50.0, 4950.0);
  ASSERT_EQ(found.size(), 1U);
  EXPECT_NEAR(found[0].frequency_hz, 1000.0, 1e-6);
  EXPECT_NEAR(found[0].bandwidth_hz, -std::log(r) * 10000.0 / pi, 1e-6);
  // A root at radius 1/r gives the bandwidth of its mirror image at r.
  const std::vector<Root> outside{{std::cos(t) / r, std::sin(t) / r}};
  EXPECT_NEAR(resonances(outside, 10000.0, 50.0, 4950.0)[0].bandwidth_hz, found[0].bandwidth_hz,
              1e-9);
}

TEST(FormantTracking, KeepsTheTracksContinuousPastAStrayCandidate) {
  const std::vector<Resonance> vowel{
      {600.0, 60.0}, {1200.0, 80.0}, {2500.0, 120.0}, {3500.0, 160.0}, {4500.0, 300.0}};
  std::vector<std::vector<Resonance>> candidates(9, vowel);
  // A narrow stray resonance at 300 Hz in the middle frame, and a frame
  // that lost its F2 after it.
  candidates[4].insert(candidates[4].begin(), Resonance{300.0, 50.0});
  candidates[6].erase(candidates[6].begin() + 1);
  const std::vector<TrackedFormants> tracks = track_formants(candidates, {{0, 9}}, 5000.0);
  for (std::size_t k = 0; k < tracks.size(); ++k) {
    EXPECT_DOUBLE_EQ(tracks[k].formants[0].frequency_hz, 600.0) << k;
    ASSERT_TRUE(tracks[k].found[3]) << k;
  }
  EXPECT_DOUBLE_EQ(tracks[4].formants[1].frequency_hz, 1200.0);
  // Where F2 is missing, F3 and F4 stay what they are, and F2 takes the
  // next resonance rather than leaving a gap.
  EXPECT_DOUBLE_EQ(tracks[6].formants[1].frequency_hz, 2500.0);
  // Frames outside every run are left without formants.
  const std::vector<TrackedFormants> part = track_formants(candidates, {{2, 5}}, 5000.0);
  EXPECT_FALSE(part[0].found[0]);
  EXPECT_TRUE(part[3].found[0]);
}

TEST(PitchPath, HoldsTheVoiceThroughAStrongerOctaveAndAnUnvoicedDip) {
  const PitchSettings settings;
  const auto frame = [](double hz, double strength, double octave_strength) {
    return std::vector<PitchCandidate>{
        {0.0, 0.0, 0.5}, {hz, strength, strength}, {2.0 * hz, octave_strength, octave_strength}};
  };
  std::vector<std::vector<PitchCandidate>> candidates(7, frame(120.0, 0.9, 0.6));
  // Frame 3's octave above is a little stronger, frame 5 leans a little
  // toward unvoiced: neither is worth the jumps.
  candidates[3] = frame(120.0, 0.8, 0.85);
  candidates[5] = frame(120.0, 0.5, 0.3);
  const std::vector<PitchCandidate> path = pitch_path(candidates, settings);
  for (std::size_t k = 0; k < path.size(); ++k) EXPECT_DOUBLE_EQ(path[k].frequency_hz, 120.0) << k;
  // Unvoiced for long enough, the path leaves the voice.
  for (std::size_t k = 2; k < 6; ++k) candidates[k] = frame(120.0, 0.2, 0.1);
  const std::vector<PitchCandidate> broken = pitch_path(candidates, settings);
  EXPECT_DOUBLE_EQ(broken[3].frequency_hz, 0.0);
  EXPECT_DOUBLE_EQ(broken[0].frequency_hz, 120.0);
}

}  // namespace
}  // namespace tractus::recording
