// Fits of a formant track, each frame held near both its neighbours; and the
// warnings that tell a user a fit did not reach its targets.
//
// The whole track is one cost: every frame's misses plus the smoothness
// penalty of every pair of neighbours. A chain of fits from the first frame,
// each pulled toward the frame before, settles on the shape that moves
// least from the first, not on the track of least cost. So the track starts
// from anchors, frames fitted by the full search where the formant track
// turns (and at its ends), with the frames between them interpolated in
// parameters as far as their formants have gone from one anchor to the
// next; then every frame is fitted again with the pull toward both
// neighbours, warm-started where it is, which never raises the cost.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "fit_on_data.hpp"
#include "tractus/analysis.hpp"
#include "tractus/input_policy.hpp"
#include "tractus/inversion.hpp"
#include "tractus/text_sink.hpp"

namespace tractus::inversion {

namespace {

// A parameter this close to its bound sits at it: the search would have
// gone farther.
constexpr double at_limit_tolerance = 1e-3;

// A frame whose formants lie farther than this (in log frequency, about 35%)
// from the straight path between the anchors around it becomes an anchor
// too, at most most_anchors in all: each costs the analyses of a first fit.
constexpr double anchor_departure = 0.3;
constexpr std::size_t most_anchors = 6;

using LogFormants = std::array<double, fitted_formant_count>;

std::string frame_refusal(std::size_t frame, const std::string& reason) {
  return "frame " + std::to_string(frame + 1) + ": " + reason;
}

// The largest share by which a formant misses its target; a formant not
// found misses by all of it.
double largest_miss(const FitResult& fit) {
  double largest = 0.0;
  for (const double error : fit.relative_error) {
    largest = std::max(largest, std::isnan(error) ? 1.0 : std::abs(error));
  }
  return largest;
}

void check_track(std::span<const FormantFrame> frames, const TrackFitSettings& settings) {
  if (frames.empty()) throw std::invalid_argument("a formant track needs at least one frame");
  for (std::size_t k = 0; k < frames.size(); ++k) {
    const double time = frames[k].time_s;
    if (!std::isfinite(time)) {
      throw std::invalid_argument(frame_refusal(k, "the time is not a finite number"));
    }
    if (k > 0 && !(time > frames[k - 1].time_s)) {
      throw std::invalid_argument(frame_refusal(k, "the time does not rise from the frame before"));
    }
  }
  if (!std::isfinite(settings.smoothness) || settings.smoothness < 0.0) {
    throw std::invalid_argument("the smoothness must be a finite number of at least 0");
  }
  if (settings.frame_evaluations < 1 || settings.refinement_evaluations < 1) {
    throw std::invalid_argument("a frame needs at least 1 analysis a pass");
  }
  if (settings.jump_evaluations && *settings.jump_evaluations < 0) {
    throw std::invalid_argument("the analyses of a jump's search must be at least 0");
  }
  if (settings.refinement_passes < 0) {
    throw std::invalid_argument("the refinement passes must be at least 0");
  }
}

LogFormants log_formants(const FormantFrame& frame) {
  LogFormants values{};
  for (int i = 0; i < fitted_formant_count; ++i) values[i] = std::log(frame.formants_hz[i]);
  return values;
}

double distance(const LogFormants& a, const LogFormants& b) {
  double sum = 0.0;
  for (int i = 0; i < fitted_formant_count; ++i) sum += (a[i] - b[i]) * (a[i] - b[i]);
  return std::sqrt(sum);
}

// How far `point` lies from the segment between `from` and `to`.
double departure(const LogFormants& point, const LogFormants& from, const LogFormants& to) {
  double along = 0.0;
  double length = 0.0;
  for (int i = 0; i < fitted_formant_count; ++i) {
    along += (point[i] - from[i]) * (to[i] - from[i]);
    length += (to[i] - from[i]) * (to[i] - from[i]);
  }
  const double share = length > 0.0 ? std::clamp(along / length, 0.0, 1.0) : 0.0;
  LogFormants nearest{};
  for (int i = 0; i < fitted_formant_count; ++i) nearest[i] = from[i] + share * (to[i] - from[i]);
  return distance(point, nearest);
}

// The anchor frames in order: the ends, then repeatedly the frame farthest
// from the straight path between its anchors while it departs by more than
// anchor_departure.
std::vector<std::size_t> anchor_frames(const std::vector<LogFormants>& track) {
  std::vector<std::size_t> anchors{0};
  if (track.size() > 1) anchors.push_back(track.size() - 1);
  while (anchors.size() < most_anchors) {
    double farthest = anchor_departure;
    std::size_t chosen = 0;
    for (std::size_t a = 0; a + 1 < anchors.size(); ++a) {
      for (std::size_t k = anchors[a] + 1; k < anchors[a + 1]; ++k) {
        const double off = departure(track[k], track[anchors[a]], track[anchors[a + 1]]);
        if (off > farthest) {
          farthest = off;
          chosen = k;
        }
      }
    }
    if (chosen == 0) break;
    anchors.insert(std::upper_bound(anchors.begin(), anchors.end(), chosen), chosen);
  }
  return anchors;
}

// The settings that fit frame `k` of `track` with the pull toward both its
// neighbours, from where the frame is now: the penalty s * mean((p - a)^2)
// + s * mean((p - b)^2) is 2s * mean((p - (a + b) / 2)^2) plus a constant,
// a pull toward the middle of the neighbours.
FitSettings between_neighbours(const TrackFitResult& track, std::size_t k,
                               const TrackFitSettings& settings) {
  FitSettings frame_settings = settings.first_frame;
  Parameters middle{};
  int neighbours = 0;
  for (const std::size_t m : {k - 1, k + 1}) {
    if (m >= track.frames.size()) continue;  // k - 1 wraps round at the first frame
    for (int j = 0; j < fitted_parameter_count; ++j) middle[j] += track.frames[m].parameters[j];
    ++neighbours;
  }
  for (double& value : middle) value /= neighbours;
  frame_settings.prior = middle;
  frame_settings.prior_weights.fill(1.0);
  frame_settings.plausibility_weight = settings.smoothness * neighbours;
  frame_settings.start = track.frames[k].parameters;
  frame_settings.start_count = 1;
  return frame_settings;
}

}  // namespace

std::string_view parameter_name(int index) {
  return analysis::parameter_names.at(static_cast<std::size_t>(index));
}

std::vector<std::string> fit_warnings(const FitResult& fit) {
  std::vector<std::string> warnings;
  std::array<char, 160> text{};
  for (int j = 0; j < fitted_parameter_count; ++j) {
    const double value = fit.parameters[j];
    if (std::abs(value) >= parameter_limit - at_limit_tolerance) {
      std::snprintf(text.data(), text.size(),
                    "%s sits at its limit (%+.0f standard deviations): the targets may be beyond "
                    "the model's reach",
                    std::string(parameter_name(j)).c_str(),
                    value > 0 ? parameter_limit : -parameter_limit);
      warnings.emplace_back(text.data());
    }
  }
  for (int i = 0; i < fitted_formant_count; ++i) {
    if (std::isnan(fit.reached_hz[i])) {
      std::snprintf(text.data(), text.size(), "F%d was not found (target %.0f Hz)", i + 1,
                    fit.targets_hz[i]);
      warnings.emplace_back(text.data());
    } else if (std::abs(fit.relative_error[i]) > warned_miss) {
      std::snprintf(text.data(), text.size(),
                    "F%d misses its target by %.1f%% (%.0f Hz reached for %.0f Hz)", i + 1,
                    100.0 * fit.relative_error[i], fit.reached_hz[i], fit.targets_hz[i]);
      warnings.emplace_back(text.data());
    }
  }
  return warnings;
}

TrackFitResult fit_track(const std::vector<std::filesystem::path>& data_folders,
                         std::span<const FormantFrame> frames, const TrackFitSettings& settings) {
  return fit_track(data_folders, frames, settings, {});
}

TrackFitResult fit_track(const std::vector<std::filesystem::path>& data_folders,
                         std::span<const FormantFrame> frames, const TrackFitSettings& settings,
                         const TrackFitProgressCallback& progress) {
  check_track(frames, settings);
  const std::size_t count = frames.size();
  std::vector<LogFormants> formants;
  for (const FormantFrame& frame : frames) formants.push_back(log_formants(frame));
  const std::vector<std::size_t> anchors = anchor_frames(formants);

  TrackFitResult track;
  track.frames.resize(count);
  for (const FormantFrame& frame : frames) track.times_s.push_back(frame.time_s);
  const auto refused_as_frame = [](std::size_t k, auto&& call) {
    try {
      return call();
    } catch (const std::invalid_argument& refusal) {
      throw std::invalid_argument(frame_refusal(k, refusal.what()));
    }
  };
  // Every frame is fitted with the switches of the first, so the files are
  // read once for the track, after the first frame's settings pass.
  refused_as_frame(0, [&] { check_fit(frames[0].formants_hz, settings.first_frame); });
  NullSink discard;
  const analysis::AnalysisData data(data_folders, settings.first_frame.tractcfg, discard);
  const auto fit_frame = [&](std::size_t k, const FitSettings& frame_settings) {
    return refused_as_frame(
        k, [&] { return fit_on_data(data, frames[k].formants_hz, frame_settings); });
  };
  const std::size_t passes =
      count == 1 ? 0 : static_cast<std::size_t>(settings.refinement_passes) + 1;
  TrackFitProgress done{0, anchors.size() + passes * count};
  const auto step_done = [&] {
    ++done.steps_done;
    if (progress) progress(done);
  };
  for (const std::size_t k : anchors) {
    track.frames[k] = fit_frame(k, settings.first_frame);
    step_done();
  }
  for (std::size_t a = 0; a + 1 < anchors.size(); ++a) {
    const std::size_t from = anchors[a];
    const std::size_t to = anchors[a + 1];
    // How far the formants have gone along the track, by frame.
    std::vector<double> gone{0.0};
    for (std::size_t k = from + 1; k <= to; ++k) {
      gone.push_back(gone.back() + distance(formants[k], formants[k - 1]));
    }
    for (std::size_t k = from + 1; k < to; ++k) {
      const double share = gone.back() > 0.0
                               ? gone[k - from] / gone.back()
                               : static_cast<double>(k - from) / static_cast<double>(to - from);
      for (int j = 0; j < fitted_parameter_count; ++j) {
        const double start = track.frames[from].parameters[j];
        track.frames[k].parameters[j] = start + share * (track.frames[to].parameters[j] - start);
      }
    }
  }

  if (count == 1) return track;
  for (int pass = 0; pass <= settings.refinement_passes; ++pass) {
    const bool forward = pass % 2 == 0;
    for (std::size_t step = 0; step < count; ++step) {
      const std::size_t k = forward ? step : count - 1 - step;
      FitSettings frame_settings = between_neighbours(track, k, settings);
      frame_settings.max_evaluations =
          pass == 0 ? settings.frame_evaluations : settings.refinement_evaluations;
      FitResult fit = fit_frame(k, frame_settings);
      // A frame that the short search leaves far from its targets (a jump
      // in the track) gets the search of a first frame, still pulled toward
      // its neighbours, and keeps the closer of the two.
      const int jump_evaluations =
          settings.jump_evaluations.value_or(settings.first_frame.max_evaluations);
      if (pass == 0 && jump_evaluations > 0 && largest_miss(fit) > warned_miss) {
        FitSettings wide = settings.first_frame;
        wide.max_evaluations = jump_evaluations;
        wide.prior = frame_settings.prior;
        wide.prior_weights = frame_settings.prior_weights;
        wide.plausibility_weight = frame_settings.plausibility_weight;
        FitResult searched = fit_frame(k, wide);
        searched.evaluations += fit.evaluations;
        if (largest_miss(searched) < largest_miss(fit)) fit = searched;
      }
      fit.evaluations += track.frames[k].evaluations;
      track.frames[k] = fit;
      step_done();
    }
  }
  return track;
}

}  // namespace tractus::inversion
