// Fits of a formant track, frame after frame, each held near the frame
// before; and the warnings that tell a user a fit did not reach its targets.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "tractus/input_policy.hpp"
#include "tractus/inversion.hpp"

namespace tractus::inversion {

namespace {

// A parameter this close to its bound sits at it: the search would have
// gone farther.
constexpr double at_limit_tolerance = 1e-3;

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
  if (settings.frame_evaluations < 1) {
    throw std::invalid_argument("a frame needs at least 1 analysis");
  }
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
  check_track(frames, settings);
  TrackFitResult track;
  for (std::size_t k = 0; k < frames.size(); ++k) {
    FitSettings frame_settings = settings.first_frame;
    if (k > 0) {
      // The frame before is the starting point and the prior, so that the
      // pull toward the prior is the smoothness penalty.
      frame_settings.prior = track.frames.back().parameters;
      frame_settings.prior_weights.fill(1.0);
      frame_settings.plausibility_weight = settings.smoothness;
      frame_settings.start_count = 1;
      frame_settings.max_evaluations = settings.frame_evaluations;
    }
    FitResult fit;
    try {
      fit = fit_formants(data_folders, frames[k].formants_hz, frame_settings);
      // A frame that the short search from its neighbour leaves far from
      // its targets (a jump in the track) gets the search of a first frame,
      // still pulled toward the neighbour, and keeps the closer of the two.
      if (k > 0 && largest_miss(fit) > warned_miss) {
        FitSettings wide = settings.first_frame;
        wide.prior = frame_settings.prior;
        wide.prior_weights = frame_settings.prior_weights;
        wide.plausibility_weight = settings.smoothness;
        FitResult searched = fit_formants(data_folders, frames[k].formants_hz, wide);
        searched.evaluations += fit.evaluations;
        if (largest_miss(searched) < largest_miss(fit)) fit = searched;
      }
    } catch (const std::invalid_argument& refusal) {
      throw std::invalid_argument(frame_refusal(k, refusal.what()));
    }
    track.frames.push_back(fit);
    track.times_s.push_back(frames[k].time_s);
  }
  return track;
}

}  // namespace tractus::inversion
