// Track fits: a diphthong's formants, measured back by the analysis, are
// fitted frame by frame within 5% and along a smooth parameter track; bad
// tracks are refused naming the frame; warnings name what a user must know.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "tractus/inversion.hpp"
#include "tractus/text_sink.hpp"

namespace tractus::inversion {
namespace {

// The same folder list feeds the analysis that makes the targets and the fit that must reach them.
// With two different models the 5 % limit would measure their difference as well as the fit.
const std::vector<std::filesystem::path> project_data{TRACTUS_SOURCE_DIR};

// AA gliding into IY (the presets of data/presets.json), the formants of
// every frame measured by the analysis.
struct Diphthong {
  // Entry k holds the parameters that produced frame k, so a fitted frame can be compared with its
  // source by index.
  std::vector<Parameters> parameters;
  std::vector<FormantFrame> frames;
};

// Needs at least two frames: with one, the share below becomes 0/0 and not-a-number spreads
// through all parameters. With 100 frames the share runs from 0 at k = 0 to 1 at k = 99, so both
// presets are met at the ends.
Diphthong aa_to_iy(int frame_count) {
  const Parameters aa{2.09, 1.98, -0.71, 0.05, 0.77, -0.58, 0.17};
  const Parameters iy{-0.94, -2.10, 2.62, 1.17, 0.51, -1.49, 1.09};
  analysis::Analysis analysis(project_data);
  NullSink discard;
  Diphthong diphthong;
  for (int k = 0; k < frame_count; ++k) {
    // A half-cosine glide between two held ends.
    const double share = 0.5 - 0.5 * std::cos(3.141592653589793 * k / (frame_count - 1));
    Parameters p{};
    // All parameters move by the same share. Halfway, the first one is 2.09 + 0.5 * (-0.94 - 2.09)
    // = 0.575.
    for (int j = 0; j < fitted_parameter_count; ++j) p[j] = aa[j] + share * (iy[j] - aa[j]);
    analysis::AnalysisInput input{analysis::default_tractcfg, analysis::default_phycons, {}};
    std::copy(p.begin(), p.end(), input.p3cfg.begin());
    const analysis::AnalysisResult result = analysis.analyse(input, discard, discard);
    diphthong.parameters.push_back(p);
    // Times are 10 ms apart and strictly rising, as fit_track demands; only the first three
    // measured formants become targets.
    diphthong.frames.push_back(
        {0.01 * k, {result.formant_freqs[0], result.formant_freqs[1], result.formant_freqs[2]}});
  }
  return diphthong;
}

// Takes the largest change of a single parameter between neighbouring frames, not a distance over
// all of them. Counting from 1 keeps k - 1 in range and gives 0 for an empty or one-frame track.
double largest_step(const std::vector<Parameters>& track) {
  double largest = 0.0;
  for (std::size_t k = 1; k < track.size(); ++k) {
    for (int j = 0; j < fitted_parameter_count; ++j) {
      largest = std::max(largest, std::abs(track[k][j] - track[k - 1][j]));
    }
  }
  return largest;
}

TEST(TrackFit, DiphthongIsFittedWithinFivePercentAlongASmoothTrack) {
  const Diphthong diphthong = aa_to_iy(100);
  const auto started = std::chrono::steady_clock::now();
  const TrackFitResult track = fit_track(project_data, diphthong.frames);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  ASSERT_EQ(track.frames.size(), diphthong.frames.size());
  std::vector<Parameters> fitted;
  double worst = 0.0;
  double farthest = 0.0;  // from the glide's own parameters
  std::vector<double> frame_distance;
  int evaluations = 0;
  for (std::size_t k = 0; k < track.frames.size(); ++k) {
    const FitResult& frame = track.frames[k];
    EXPECT_EQ(track.times_s[k], diphthong.frames[k].time_s);
    for (int i = 0; i < fitted_formant_count; ++i) {
      EXPECT_LE(std::abs(frame.relative_error[i]), 0.05) << "frame " << k << " F" << i + 1;
      worst = std::max(worst, std::abs(frame.relative_error[i]));
    }
    fitted.push_back(frame.parameters);
    double distance = 0.0;
    for (int j = 0; j < fitted_parameter_count; ++j) {
      distance = std::max(distance, std::abs(frame.parameters[j] - diphthong.parameters[k][j]));
    }
    farthest = std::max(farthest, distance);
    frame_distance.push_back(distance);
    evaluations += frame.evaluations;
  }
  // Smooth: no parameter jumps from one frame to the next by much more than
  // the glide itself moves.
  const double glide_step = largest_step(diphthong.parameters);
  EXPECT_LE(largest_step(fitted), 0.5) << "the glide moves at most " << glide_step;
  // Three formants leave four parameters free, so no frame is bound to the
  // glide's own shape; a track held to both neighbours stays near it, where
  // a chain pulled only toward the frame before drifts up to 1.9 standard
  // deviations away (1.2 in its median frame).
  std::sort(frame_distance.begin(), frame_distance.end());
  const double median = frame_distance[frame_distance.size() / 2];
  EXPECT_LE(farthest, 1.0);
  EXPECT_LE(median, 0.7);
  std::printf(
      "track fit of 100 frames: %.2f s on one core, %d analyses, worst miss %.2f%%, "
      "largest step %.3f (glide %.3f), from the glide at most %.2f, median %.2f\n",
      seconds, evaluations, 100.0 * worst, largest_step(fitted), glide_step, farthest, median);
}

// The pull between neighbours acts on both: a first frame held only by its
// targets would reach them, one pulled toward the second frame gives way.
TEST(TrackFit, NeighboursPullEachOther) {
  const Diphthong diphthong = aa_to_iy(100);
  const std::vector<FormantFrame> pair{diphthong.frames[0], diphthong.frames[60]};
  TrackFitSettings settings;
  settings.smoothness = 0.1;
  const TrackFitResult track = fit_track(project_data, pair, settings);
  double first_miss = 0.0;
  double second_miss = 0.0;
  for (int i = 0; i < fitted_formant_count; ++i) {
    first_miss = std::max(first_miss, std::abs(track.frames[0].relative_error[i]));
    second_miss = std::max(second_miss, std::abs(track.frames[1].relative_error[i]));
  }
  EXPECT_GT(first_miss, 0.3 * second_miss);
}

TEST(TrackFit, BadTracksAreRefusedNamingTheFrame) {
  const std::vector<FormantFrame> good{{0.0, {700, 1200, 2600}}, {0.01, {690, 1250, 2600}}};
  struct Case {
    const char* name;
    std::vector<FormantFrame> frames;
    TrackFitSettings settings;
    const char* message;
  };
  TrackFitSettings rough;
  rough.smoothness = -1;
  TrackFitSettings no_budget;
  no_budget.frame_evaluations = 0;
  TrackFitSettings no_refinement_budget;
  no_refinement_budget.refinement_evaluations = 0;
  TrackFitSettings negative_passes;
  negative_passes.refinement_passes = -1;
  const Case cases[] = {
      {"empty", {}, {}, "at least one frame"},
      {"time going back",
       {{0.02, {700, 1200, 2600}}, {0.01, {700, 1200, 2600}}},
       {},
       "frame 2: the time does not rise"},
      {"NaN time", {{NAN, {700, 1200, 2600}}}, {}, "frame 1: the time is not a finite number"},
      {"descending targets",
       {{0.0, {700, 1200, 2600}}, {0.01, {700, 600, 2600}}},
       {},
       "frame 2: the targets must rise"},
      {"negative smoothness", good, rough, "smoothness"},
      {"no budget", good, no_budget, "at least 1 analysis"},
      {"no refinement budget", good, no_refinement_budget, "at least 1 analysis"},
      {"negative passes", good, negative_passes, "passes must be at least 0"},
  };
  for (const Case& c : cases) {
    try {
      (void)fit_track(project_data, c.frames, c.settings);
      ADD_FAILURE() << c.name << " was accepted";
    } catch (const std::invalid_argument& refusal) {
      EXPECT_NE(std::string(refusal.what()).find(c.message), std::string::npos)
          << c.name << ": " << refusal.what();
    }
  }
}

TEST(FitWarnings, NameParametersAtTheirLimitsAndFormantsMissed) {
  FitResult fit;
  fit.parameters = {0, 3.0, 0, 0, -2.9995, 0, 1};
  fit.targets_hz = {860, 2050, 2850};
  fit.reached_hz = {880, 1780, NAN};
  for (int i = 0; i < fitted_formant_count; ++i) {
    fit.relative_error[i] = (fit.reached_hz[i] - fit.targets_hz[i]) / fit.targets_hz[i];
  }
  const std::vector<std::string> expected{
      "tongue_body sits at its limit (+3 standard deviations): the targets may be beyond the "
      "model's reach",
      "lip_height sits at its limit (-3 standard deviations): the targets may be beyond the "
      "model's reach",
      "F2 misses its target by -13.2% (1780 Hz reached for 2050 Hz)",
      "F3 was not found (target 2850 Hz)"};
  EXPECT_EQ(fit_warnings(fit), expected);
  fit.parameters = {};
  fit.reached_hz = fit.targets_hz;
  fit.relative_error = {0.049, -0.049, 0};
  EXPECT_TRUE(fit_warnings(fit).empty());
  EXPECT_EQ(parameter_name(0), "jaw");
  EXPECT_EQ(parameter_name(6), "larynx_height");
}

}  // namespace
}  // namespace tractus::inversion
