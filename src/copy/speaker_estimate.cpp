/*
 * Turns an analysed recording into a few typical vowels and a median F0, from which a talker is
 * classed as male, female or child. Voiced frames with three finite formants are first narrowed to
 * the clear ones, then clustered on log F1 and log F2, and each cluster is reduced to the medians
 * of its formants in Hz. The choice of speaker takes the median F0 together with a size supplied
 * by the caller. A separate helper thins a list of sized models to an even selection. No state is
 * kept between calls.
 */
#include "speaker_estimate.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "tractus/copy.hpp"

namespace tractus::copy {

namespace {

constexpr double confident_bandwidth_hz = 400.0;
constexpr double confident_range_db = 20.0;
constexpr int clustering_rounds = 20;
// A group holds at least this many frames, so that one stray frame does not
// become a vowel of its own.
constexpr std::size_t frames_per_group = 5;

using Formants = std::array<double, inversion::fitted_formant_count>;

// Takes its own copy because nth_element reorders the values. An even count gives the upper of the
// two middle values, not their mean: of 4 values, the third smallest.
double median_of(std::vector<double> values) {
  if (values.empty()) return std::numeric_limits<double>::quiet_NaN();
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

bool has_three_formants(const recording::RecordingFrame& frame) {
  return frame.label == recording::FrameLabel::voiced && std::isfinite(frame.formants_hz[0]) &&
         std::isfinite(frame.formants_hz[1]) && std::isfinite(frame.formants_hz[2]);
}

// Two passes, as the loudness threshold must be known before a frame can be judged against it.
// With a loudest frame of 70 dB, frames from 50 dB up qualify.
std::vector<Formants> vowel_frames(const recording::RecordingAnalysis& analysis) {
  double loudest = -std::numeric_limits<double>::infinity();
  for (const recording::RecordingFrame& frame : analysis.frames) {
    if (has_three_formants(frame)) loudest = std::max(loudest, frame.intensity_db);
  }
  std::vector<Formants> confident;
  std::vector<Formants> all;
  for (const recording::RecordingFrame& frame : analysis.frames) {
    if (!has_three_formants(frame)) continue;
    const Formants formants{frame.formants_hz[0], frame.formants_hz[1], frame.formants_hz[2]};
    all.push_back(formants);
    bool narrow = frame.intensity_db >= loudest - confident_range_db;
    for (int i = 0; i < inversion::fitted_formant_count; ++i) {
      // A NaN bandwidth fails this comparison, so a frame without a measured bandwidth is not
      // confident but stays in the fallback list.
      narrow = narrow && frame.bandwidths_hz[i] < confident_bandwidth_hz;
    }
    if (narrow) confident.push_back(formants);
  }
  return confident.empty() ? all : confident;
}

}  // namespace

double median_f0(const recording::RecordingAnalysis& analysis) {
  std::vector<double> f0;
  for (const recording::RecordingFrame& frame : analysis.frames) {
    if (frame.label == recording::FrameLabel::voiced) f0.push_back(frame.f0_hz);
  }
  return median_of(f0);
}

std::vector<inversion::VowelFormants> representative_vowels(
    const recording::RecordingAnalysis& analysis, int most) {
  const std::vector<Formants> frames = vowel_frames(analysis);
  if (frames.empty()) return {};
  // The lower bound of 1 keeps a short recording usable: 3 frames give 0 by division, hence one
  // group. 23 frames give 4 groups, or 3 when most is 3.
  const std::size_t groups = std::clamp<std::size_t>(frames.size() / frames_per_group, 1,
                                                     static_cast<std::size_t>(std::max(most, 1)));
  // Points in (log F1, log F2), started at the quantiles of F2/F1, which
  // spreads them from the open back vowels to the close front ones.
  std::vector<std::array<double, 2>> points;
  points.reserve(frames.size());
  for (const Formants& f : frames) points.push_back({std::log(f[0]), std::log(f[1])});
  std::vector<std::size_t> order(frames.size());
  for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
  // The difference of the logarithms is log(F2/F1), so this orders the frames by that ratio.
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return points[a][1] - points[a][0] < points[b][1] - points[b][0];
  });
  std::vector<std::array<double, 2>> centres(groups);
  for (std::size_t g = 0; g < groups; ++g) {
    // Picks the middle of each of the equal slices of the order: 10 frames in 2 groups start from
    // positions 2 and 7. Nothing is random, so the same frames give the same vowels.
    centres[g] = points[order[(2 * g + 1) * order.size() / (2 * groups)]];
  }
  std::vector<std::size_t> member(frames.size(), 0);
  for (int round = 0; round < clustering_rounds; ++round) {
    for (std::size_t k = 0; k < points.size(); ++k) {
      double nearest = std::numeric_limits<double>::infinity();
      for (std::size_t g = 0; g < groups; ++g) {
        const double d0 = points[k][0] - centres[g][0];
        const double d1 = points[k][1] - centres[g][1];
        // The strict comparison gives a tie to the group with the lower index.
        if (d0 * d0 + d1 * d1 < nearest) {
          nearest = d0 * d0 + d1 * d1;
          member[k] = g;
        }
      }
    }
    for (std::size_t g = 0; g < groups; ++g) {
      std::array<double, 2> sum{};
      std::size_t count = 0;
      for (std::size_t k = 0; k < points.size(); ++k) {
        if (member[k] != g) continue;
        sum[0] += points[k][0];
        sum[1] += points[k][1];
        ++count;
      }
      // A group that lost all its points keeps its old centre, which avoids dividing by zero and
      // lets it win points in a later round.
      if (count > 0) {
        const auto members = static_cast<double>(count);
        centres[g] = {sum[0] / members, sum[1] / members};
      }
    }
  }
  std::vector<inversion::VowelFormants> vowels;
  for (std::size_t g = 0; g < groups; ++g) {
    std::array<std::vector<double>, inversion::fitted_formant_count> values;
    for (std::size_t k = 0; k < frames.size(); ++k) {
      if (member[k] != g) continue;
      for (int i = 0; i < inversion::fitted_formant_count; ++i) values[i].push_back(frames[k][i]);
    }
    // Empty groups are dropped, and names count the vowels kept, so the numbering has no gaps.
    if (values[0].empty()) continue;
    inversion::VowelFormants vowel;
    vowel.name = "group " + std::to_string(vowels.size() + 1);
    for (int i = 0; i < inversion::fitted_formant_count; ++i) {
      vowel.targets_hz[i] = median_of(values[i]);
    }
    // Medians taken apart may cross where the group is spread; the fit
    // needs rising targets.
    for (int i = 1; i < inversion::fitted_formant_count; ++i) {
      // Runs upwards, so a raised F2 also counts for F3: medians of 600 and 580 Hz become 600 and
      // 630.
      vowel.targets_hz[i] = std::max(vowel.targets_hz[i], 1.05 * vowel.targets_hz[i - 1]);
    }
    vowels.push_back(vowel);
  }
  return vowels;
}

std::string speaker_of(double median_f0_hz, double size) {
  // Written as a negation so that a NaN median, from a recording without voiced frames, also ends
  // here.
  if (!(median_f0_hz >= male_f0_below_hz)) return "male";
  if (median_f0_hz >= child_f0_from_hz && size <= child_size_at_most) return "child";
  return "female";
}

std::vector<inversion::SizedModel> spread_models(const std::vector<inversion::SizedModel>& models,
                                                 std::size_t most) {
  if (models.size() <= most || most < 2) return models;
  std::vector<inversion::SizedModel> spread;
  for (std::size_t i = 0; i < most; ++i) {
    // Integer division picks by position and hits both ends exactly: 6 models thinned to 4 give
    // indices 0, 1, 3 and 5.
    spread.push_back(models[i * (models.size() - 1) / (most - 1)]);
  }
  return spread;
}

}  // namespace tractus::copy
