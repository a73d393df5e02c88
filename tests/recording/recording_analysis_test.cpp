// The analysis of a recording on signals whose F0, formants, level and
// spectrum are known: a made vowel at several rates, noises, tones and
// silence; and the recordings it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

#include "made_signals.hpp"
#include "tractus/recording.hpp"

namespace tractus::recording {
namespace {

using test::coloured_noise;
using test::tone;
using test::vowel;

constexpr std::array<double, 4> vowel_formants{600.0, 1200.0, 2500.0, 3500.0};
constexpr std::array<double, 4> vowel_bandwidths{60.0, 80.0, 120.0, 160.0};

// Takes its values by copy, so sorting leaves the caller's order alone. An even count gives the
// upper of the two middle values (40 values give the 21st), and the vector must not be empty. A
// few stray frames cannot move the result far, as they could a mean.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Frames away from the ends, where the windows lie wholly inside.
std::vector<RecordingFrame> inner_frames(const RecordingAnalysis& analysis) {
  // Needs at least ten frames, or the two iterators would cross. Of 50 frames it keeps those at
  // indices 5 to 44, of 30 frames those at 5 to 24.
  return {analysis.frames.begin() + 5, analysis.frames.end() - 5};
}

class MadeVowel : public ::testing::TestWithParam<int> {};

TEST_P(MadeVowel, HasItsF0AndFormantsAtEveryRate) {
  const int rate = GetParam();
  const RecordingAnalysis analysis =
      analyse_recording(vowel(rate, 0.5, 130.0, vowel_formants, vowel_bandwidths), rate);
  // 0.5 s at one frame per 10 ms makes 50. The assertion stops the test here because inner_frames
  // cannot take a short list.
  ASSERT_EQ(analysis.frames.size(), 50U);
  // A 130 Hz voice gets a 5000 Hz ceiling, which half the rate then caps: at 8000 Hz it is 4000
  // Hz, at the other three rates it stays 5000 Hz.
  EXPECT_DOUBLE_EQ(analysis.formant_ceiling_hz, std::min(5000.0, 0.5 * rate));
  std::vector<double> f0;
  std::array<std::vector<double>, 4> formants;
  for (const RecordingFrame& frame : inner_frames(analysis)) {
    // This stops the test rather than going on, since a frame without an F0 holds not-a-number,
    // which would spoil the ordering that median sorts by.
    ASSERT_EQ(frame.label, FrameLabel::voiced) << frame.time_s;
    EXPECT_GT(frame.voicing_strength, 0.9);
    f0.push_back(frame.f0_hz);
    for (int i = 0; i < 4; ++i) formants[i].push_back(frame.formants_hz[i]);
    // The noise centroid belongs to unvoiced frames; a voiced one marks it as absent with
    // not-a-number, not with zero.
    EXPECT_TRUE(std::isnan(frame.noise_centroid_hz));
  }
  EXPECT_NEAR(median(f0), 130.0, 0.5);
  // At 8 kHz the ceiling is 4000 Hz, and F4 at 3500 Hz lies in the
  // filter's slope: F1-F3 only.
  const int checked = rate >= 10000 ? 4 : 3;
  for (int i = 0; i < checked; ++i) {
    // Dividing by the true formant makes the tolerance relative: 3% allows 18 Hz at F1 (600 Hz)
    // and 105 Hz at F4 (3500 Hz).
    EXPECT_NEAR(median(formants[i]) / vowel_formants[i], 1.0, 0.03) << "F" << i + 1;
  }
}

// 8000 Hz is the lowest rate the analysis accepts, and the only one here whose half lies below the
// 5000 Hz ceiling.
INSTANTIATE_TEST_SUITE_P(Rates, MadeVowel, ::testing::Values(8000, 16000, 22050, 44100));

// 0.255 s is deliberately no whole number of frames: 25 fit, and the last 5 ms get none. Frame k
// is centred at (k + 0.5) * 10 ms, so the last one, k = 24, lies at 0.245 s.
TEST(RecordingAnalysis, FramesAreCentredEvery10MsOverTheWholeRecording) {
  const RecordingAnalysis analysis =
      analyse_recording(vowel(16000, 0.255, 130.0, vowel_formants, vowel_bandwidths), 16000);
  ASSERT_EQ(analysis.frames.size(), 25U);
  EXPECT_DOUBLE_EQ(analysis.frames.front().time_s, 0.005);
  EXPECT_DOUBLE_EQ(analysis.frames.back().time_s, 0.245);
  // The duration still counts the 5 ms that no frame covers.
  EXPECT_DOUBLE_EQ(analysis.duration_s, 0.255);
  EXPECT_EQ(analysis.rate_hz, 16000);
}

// At 22050 Hz half the rate is 11025 Hz, well above all the ceilings here, so only the F0 or the
// setting decides the result.
TEST(RecordingAnalysis, AHighVoiceChoosesAHigherCeiling) {
  // An adult male (below 165 Hz), a woman (below 250 Hz), a child.
  for (const auto& [f0, ceiling] :
       {std::pair{110.0, 5000.0}, std::pair{210.0, 5500.0}, std::pair{300.0, 6500.0}}) {
    const RecordingAnalysis analysis =
        analyse_recording(vowel(22050, 0.3, f0, vowel_formants, vowel_bandwidths), 22050);
    EXPECT_DOUBLE_EQ(analysis.formant_ceiling_hz, ceiling) << f0;
  }
  RecordingSettings settings;
  // A ceiling given in the settings wins over the one chosen from the F0: the 110 Hz voice would
  // otherwise get 5000 Hz.
  settings.formant_ceiling_hz = 6000.0;
  EXPECT_DOUBLE_EQ(
      analyse_recording(vowel(22050, 0.3, 110.0, vowel_formants, vowel_bandwidths), 22050, settings)
          .formant_ceiling_hz,
      6000.0);
}

TEST(RecordingAnalysis, AToneHasTheIntensityOfItsMeanSquare) {
  // Amplitude 0.1 Pa: mean square 0.005, 10 log10(0.005 / 4e-10) = 70.97 dB.
  const RecordingAnalysis analysis = analyse_recording(tone(16000, 0.3, 220.0, 0.1), 16000);
  // The end frames are left out because their windows reach past the tone and would take in less
  // of its power.
  for (const RecordingFrame& frame : inner_frames(analysis)) {
    EXPECT_NEAR(frame.intensity_db, 70.97, 0.05) << frame.time_s;
  }
}

TEST(RecordingAnalysis, NoiseIsUnvoicedAndItsCentroidFollowsItsSpectrum) {
  const int rate = 16000;
  // Analyses one noise and returns its median centroid, checking the labels on the way. The checks
  // are EXPECT and not ASSERT because an ASSERT returns without a value, which a lambda returning
  // a double cannot do.
  const auto centroid_of = [&](const std::vector<float>& noise) {
    const RecordingAnalysis analysis = analyse_recording(noise, rate);
    std::vector<double> centroids;
    for (const RecordingFrame& frame : inner_frames(analysis)) {
      EXPECT_EQ(frame.label, FrameLabel::unvoiced) << frame.time_s;
      EXPECT_TRUE(std::isnan(frame.f0_hz));
      centroids.push_back(frame.noise_centroid_hz);
    }
    return median(centroids);
  };
  // White noise: the mean of 200..8000 Hz.
  const double white = centroid_of(coloured_noise(8000, 0.1, 0.0));
  // The middle of the band is (200 + 8000) / 2 = 4100 Hz.
  EXPECT_NEAR(white, 4100.0, 200.0);
  // The sign of the last argument tilts the spectrum: 0.9 moves the power down, -0.9 moves it up.
  // Only the direction is tested, so each bound is one-sided and far from the white noise's 4100
  // Hz.
  const double low = centroid_of(coloured_noise(8000, 0.1, 0.9));
  const double high = centroid_of(coloured_noise(8000, 0.1, -0.9));
  EXPECT_LT(low, 2500.0);
  EXPECT_GT(high, 5500.0);
}

TEST(RecordingAnalysis, QuietStretchesAreSilenceAndHaveNoFormants) {
  // A vowel, 200 ms of near silence (noise 60 dB down), the vowel again.
  std::vector<float> signal = vowel(16000, 0.3, 130.0, vowel_formants, vowel_bandwidths);
  // 3200 samples at 16 kHz are 0.2 s, so the quiet part runs from 0.3 to 0.5 s and the second
  // vowel from 0.5 to 0.8 s.
  const std::vector<float> quiet = coloured_noise(3200, 0.0005, 0.0);
  // The copy is needed: a vector must not be given a range of its own elements to insert, as
  // growing it may move them.
  const std::vector<float> again = signal;
  signal.insert(signal.end(), quiet.begin(), quiet.end());
  signal.insert(signal.end(), again.begin(), again.end());
  const RecordingAnalysis analysis = analyse_recording(signal, 16000);
  for (const RecordingFrame& frame : analysis.frames) {
    // Frames near the joints at 0.3 and 0.5 s have windows holding both vowel and quiet, so their
    // label is left open. The quiet frames are checked from 30 ms inside the joints.
    if (frame.time_s > 0.33 && frame.time_s < 0.47) {
      EXPECT_EQ(frame.label, FrameLabel::silence) << frame.time_s;
      EXPECT_TRUE(std::isnan(frame.formants_hz[0]));
      EXPECT_TRUE(std::isnan(frame.noise_centroid_hz));
    } else if ((frame.time_s > 0.05 && frame.time_s < 0.27) ||
               (frame.time_s > 0.55 && frame.time_s < 0.75)) {
      EXPECT_EQ(frame.label, FrameLabel::voiced) << frame.time_s;
    }
  }
}

TEST(RecordingAnalysis, AClippedRecordingIsAnalysedWithAWarning) {
  std::vector<float> signal = vowel(16000, 0.3, 130.0, vowel_formants, vowel_bandwidths, 2.0);
  // Cutting at full scale, ±1, makes the flat tops that the analysis counts as clipped samples.
  for (float& value : signal) value = std::clamp(value, -1.0f, 1.0f);
  const RecordingAnalysis analysis = analyse_recording(signal, 16000);
  EXPECT_GT(analysis.clipped_samples, 0U);
  ASSERT_EQ(analysis.warnings.size(), 1U);
  EXPECT_NE(analysis.warnings[0].find("clipped"), std::string::npos);
  // Frame 15 is centred at 0.155 s, near the middle of the 0.3 s vowel, away from both ends.
  EXPECT_EQ(analysis.frames[15].label, FrameLabel::voiced);
  // The same vowel without the cut gives no warning, so the one above comes from the clipping.
  EXPECT_TRUE(analyse_recording(vowel(16000, 0.3, 130.0, vowel_formants, vowel_bandwidths), 16000)
                  .warnings.empty());
}

TEST(RecordingAnalysis, ProgressReachesTheWholeAndAThrowingCallbackEndsTheCall) {
  const std::vector<float> signal = vowel(16000, 0.3, 130.0, vowel_formants, vowel_bandwidths);
  std::vector<AnalysisProgress> reports;
  const RecordingAnalysis analysis = analyse_recording(
      signal, 16000, {}, [&](const AnalysisProgress& progress) { reports.push_back(progress); });
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back().frames_done, reports.back().total_frames);
  // Stop derives from nothing, so the check below passes only if the callback's own exception
  // leaves the call unchanged, not wrapped in another type.
  struct Stop {};
  EXPECT_THROW(
      (void)analyse_recording(signal, 16000, {}, [](const AnalysisProgress&) { throw Stop{}; }),
      Stop);
  // Nothing lasts between calls: the next call gives the same frames.
  const RecordingAnalysis again = analyse_recording(signal, 16000);
  ASSERT_EQ(again.frames.size(), analysis.frames.size());
  for (std::size_t k = 0; k < again.frames.size(); ++k) {
    // The values must be equal to the last bit. Not-a-number never equals itself, so this also
    // requires every frame of the vowel to have an F0 and an F2.
    EXPECT_EQ(again.frames[k].f0_hz, analysis.frames[k].f0_hz);
    EXPECT_EQ(again.frames[k].formants_hz[1], analysis.frames[k].formants_hz[1]);
  }
}

// One call that must be refused, with the whole message expected, so a change of wording or of
// number format in the library must be made here too.
struct Refusal {
  const char* name;
  std::vector<float> samples;
  int rate_hz;
  RecordingSettings settings;
  const char* reason;
};

std::vector<Refusal> refusals() {
  // Valid in every respect, so that each case built on it breaks a single rule and gets that
  // rule's message.
  const std::vector<float> good = tone(16000, 0.2, 220.0, 0.1);
  std::vector<float> with_nan = good;
  // The message counts samples from one, so index 100 is reported as sample 101.
  with_nan[100] = std::nanf("");
  RecordingSettings floor_too_low;
  floor_too_low.pitch_floor_hz = 10.0;
  RecordingSettings ceiling_too_low;
  ceiling_too_low.formant_ceiling_hz = 500.0;
  RecordingSettings few_formants;
  few_formants.lpc_formants = 3;
  // The rates lie 1 Hz outside each end of the range. The zeros last 3200 / 16000 = 0.2 s, long
  // enough to pass the length check and be refused for their level.
  return {
      {"rate below",
       tone(7999, 0.2, 220.0, 0.1),
       7999,
       {},
       "the recording's rate must be within 8000..96000 Hz, it is 7999 Hz"},
      {"rate above",
       tone(96001, 0.2, 220.0, 0.1),
       96001,
       {},
       "the recording's rate must be within 8000..96000 Hz, it is 96001 Hz"},
      {"too short",
       tone(16000, 0.04, 220.0, 0.1),
       16000,
       {},
       "the recording must last at least 0.05 s, it lasts 0.04 s"},
      {"not finite", with_nan, 16000, {}, "sample 101 of the recording is not a finite number"},
      {"zeros",
       std::vector<float>(3200, 0.0f),
       16000,
       {},
       "the recording holds only silence: its loudest frame is at -100 dB, below 20 dB (full "
       "scale is 94 dB)"},
      {"pitch floor", good, 16000, floor_too_low,
       "pitch_floor_hz must be within 20..500 Hz, it is 10"},
      {"formant ceiling", good, 16000, ceiling_too_low,
       "formant_ceiling_hz must be 0 (chosen from the F0) or within 1000..20000 Hz, it is 500"},
      {"formants", good, 16000, few_formants, "lpc_formants must be within 4..10, it is 3"},
  };
}

TEST(RecordingAnalysis, RefusesWithTheReasonAndTheNextCallStillWorks) {
  const std::vector<float> good = vowel(16000, 0.3, 130.0, vowel_formants, vowel_bandwidths);
  // Taken before any refusal, as the value each later good call must reproduce exactly.
  const double expected_f0 = analyse_recording(good, 16000).frames[15].f0_hz;
  for (const Refusal& refusal : refusals()) {
    // A try block rather than EXPECT_THROW, because the message is compared as well as the type.
    try {
      (void)analyse_recording(refusal.samples, refusal.rate_hz, refusal.settings);
      ADD_FAILURE() << refusal.name << " was not refused";
    } catch (const RecordingError& error) {
      EXPECT_EQ(std::string(error.what()), refusal.reason) << refusal.name;
    }
    // A refused call must leave nothing behind that alters the next one.
    EXPECT_EQ(analyse_recording(good, 16000).frames[15].f0_hz, expected_f0) << refusal.name;
  }
}

// recording_refusal is given only a count and a rate, so a caller can ask before it holds any
// samples.
TEST(RecordingAnalysis, TheLengthLimitIsCheckedBeforeAnySampleIsRead) {
  constexpr std::size_t ten_minutes = std::size_t{8000} * 600;
  EXPECT_EQ(recording_refusal(ten_minutes, 8000), "");
  // Eight samples at 8000 Hz are 1 ms, hence 600.001 s.
  EXPECT_EQ(recording_refusal(ten_minutes + 8, 8000),
            "the recording may last at most 600 s, it lasts 600.001 s");
  EXPECT_EQ(recording_refusal(800, 16000), "");
  // 799 / 16000 = 0.0499375 s, one sample short of the 800 that make 0.05 s.
  EXPECT_EQ(recording_refusal(799, 16000),
            "the recording must last at least 0.05 s, it lasts 0.0499375 s");
}

}  // namespace
}  // namespace tractus::recording
