// Articulatory inversion: the seven articulatory parameters whose formants
// match measured F1-F3 while the tract keeps the shape of a real one.
#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tractus/analysis.hpp"

namespace tractus::inversion {

inline constexpr int fitted_formant_count = 3;
inline constexpr int fitted_parameter_count = 7;
/// Every parameter of a fit lies within +-parameter_limit standard deviations.
inline constexpr double parameter_limit = 3.0;

using Parameters = std::array<double, fitted_parameter_count>;

/// The limits of a plausible adult male tract: its length from the glottis to
/// the lips (cm) and the area of every section (cm^2). For a speaker of
/// another size they scale with it: the lengths by the size, the areas by its
/// square.
inline constexpr double shortest_plausible_length = 15.0;
inline constexpr double longest_plausible_length = 19.0;
inline constexpr double smallest_plausible_area = 0.1;
inline constexpr double largest_plausible_area = 15.0;
/// The area (cm^2) that the area function gives a section whose walls meet or
/// overlap: a closure, never an open vowel.
inline constexpr float area_floor = 0.0001f;

/// The shape of the tract an analysis drew.
struct ShapeAssessment {
  double length = 0.0;         ///< sum of the 17 section lengths, cm
  double smallest_area = 0.0;  ///< cm^2
  double largest_area = 0.0;   ///< cm^2
  bool at_area_floor = false;  ///< some section is closed (area at area_floor)
  /// The inner outline (tongue, lower lip) passes through the outer one
  /// (wall, upper lip). Touching, as at a closure, does not count.
  bool outlines_cross = false;

  /// Length within 15..19 cm, every area within 0.1..15 cm^2, no section at
  /// the floor and no crossing; for a speaker of `speaker_size` (see
  /// FitSettings) the lengths times the size, the areas times its square.
  [[nodiscard]] bool plausible(double speaker_size = 1.0) const;
};

/// Measures the tract of `result`: its area function and outline.
[[nodiscard]] ShapeAssessment assess_shape(const analysis::AnalysisResult& result);

/// The most starting points a fit may ask for (`--starts`, `starts=`,
/// 'starts'): a fit of that many takes minutes. The same limit in every
/// front end.
inline constexpr int most_start_count = 1000;

/// "the start count must be a whole number from 1 to 1000"; nothing for a
/// count within it.
[[nodiscard]] std::optional<std::string> start_count_problem(double start_count);

/// What a fit holds fixed, and how it searches.
struct FitSettings {
  std::array<double, 4> tractcfg =
      analysis::default_tractcfg;  ///< radiation, walls, nasal branch, glottal switch
  std::array<double, 5> phycons = analysis::default_phycons;
  double nasal_coupling_area = 0.0;  ///< cm^2
  int start_count = 8;               ///< starting points of the search, 1 to most_start_count
  /// Weight of the penalty that pulls the articulation toward `prior`: the
  /// cost adds plausibility_weight * mean(prior_weights * (p - prior)^2). At
  /// 0.001 a shape one standard deviation from the prior in every parameter
  /// weighs as much as missing one formant by about 3%, enough to choose
  /// among the many shapes that match without pulling the formants away from
  /// the targets.
  double plausibility_weight = 0.001;
  /// The articulation the penalty pulls toward; all 0 is the neutral tract.
  Parameters prior{};
  /// The first starting point of the search (finite; moved onto the bounds);
  /// by default the prior. The later starting points are spread as always.
  std::optional<Parameters> start;
  /// Relative weight of each parameter in that pull (not negative): a larger
  /// weight makes the fit reach for that parameter later.
  Parameters prior_weights{1, 1, 1, 1, 1, 1, 1};
  /// Adds a penalty that keeps the tract inside plausible shapes with a
  /// margin: length 15.5..18.9 cm, areas 0.15..12 cm^2, outlines not
  /// crossing. Each centimetre of length and each factor e of area past a
  /// margin costs as much as missing a formant by a factor e.
  bool shape_penalty = true;
  /// The length of the speaker's tract relative to the adult male's (the
  /// female model of data/speakers about 0.85, the child about 0.73): the
  /// length limits of the shape penalty scale with it, the area limits with
  /// its square. Finite and above 0.
  double speaker_size = 1.0;
  /// When above 0, every point of the search is judged by the mean cost over
  /// the point and two neighbours this far away (in standard deviations, in
  /// alternating directions), so that the fit settles where the formants
  /// hold under small changes of the parameters rather than on the edge of
  /// a scan step. Triples the analyses per point. At most 0.5.
  double robustness_margin = 0.0;
  int max_evaluations = 5000;  ///< cap on the analyses of one fit
  /// Called before every analysis of the search, the place to notice that
  /// the caller wants to stop (a front end checks for an interrupt, as the
  /// synthesis does in its progress reports). It may throw to end the fit:
  /// the exception reaches the caller of `fit_formants` or `fit_track`,
  /// and nothing is returned. Empty: nothing is called. It has no part in
  /// the search, whose result is the same with or without it. The size fit
  /// calls it from its worker threads, several at once.
  std::function<void()> interruption_check;
};

/// Sets the fit to search from `start_count` starting points, each with as
/// many analyses as a start of the default count gets, so that more starts
/// search as far each and never fit worse: the cap on the analyses grows
/// with the count and never falls below the default cap.
void use_start_count(FitSettings& settings, int start_count);

/// The parameters found and how close their formants come to the targets.
struct FitResult {
  Parameters parameters{};
  std::array<double, fitted_formant_count> targets_hz{};
  std::array<double, fitted_formant_count> reached_hz{};  ///< NaN where fewer formants were found
  std::array<double, fitted_formant_count> relative_error{};  ///< (reached - target) / target
  double cost = 0.0;      ///< least-squares cost on log frequency, penalties included
  int evaluations = 0;    ///< analyses the search ran
  ShapeAssessment shape;  ///< the tract at `parameters`
};

/// A fitted formant that misses its target by more than this share earns a
/// warning.
inline constexpr double warned_miss = 0.05;

/// The name of parameter `index` (0-based) as outputs show it: jaw, tongue
/// body, tongue shape, tongue tip, lip height, lip protrusion, larynx height.
[[nodiscard]] std::string_view parameter_name(int index);

/// What a user should know about a fit, one sentence each: every parameter
/// that sits at its limit (within 0.001 of +-parameter_limit), so that the
/// targets may lie beyond the model's reach, and every formant that misses
/// its target by more than `warned_miss` or was not found. Empty for a fit
/// that needs no warning.
[[nodiscard]] std::vector<std::string> fit_warnings(const FitResult& fit);

/// Finds the parameters whose first three formants come closest to
/// `targets_hz` on a log-frequency scale. The data files are read once per
/// fit, from the first of `data_folders` that holds each (as an `Analysis`
/// with these folders reads them), for the switches of `settings`. The search
/// is deterministic: the same targets and settings give the same result bit
/// for bit. Throws std::invalid_argument when the targets are not finite,
/// positive and strictly ascending, when `start_count` is not 1 to most_start_count or
/// `max_evaluations` below the analyses of one point (3 with a robustness
/// margin, else 1), when `plausibility_weight` or a prior weight is negative
/// or not finite, when a prior value is not finite or beyond
/// parameter_limit, when a start value is not finite, when
/// `robustness_margin` is not within 0..0.5, when `speaker_size` is not
/// finite and above 0, or when the switches, constants or coupling area are
/// refused by the input policy (input_policy.hpp); throws
/// analysis::AnalysisError when the data files refuse the analysis.
[[nodiscard]] FitResult fit_formants(const std::vector<std::filesystem::path>& data_folders,
                                     const std::array<double, fitted_formant_count>& targets_hz,
                                     const FitSettings& settings = {});

/// One frame of a measured formant track.
struct FormantFrame {
  double time_s = 0.0;                                     ///< seconds, rising
  std::array<double, fitted_formant_count> formants_hz{};  ///< F1, F2, F3
};

/// How a track is fitted. The cost of a track is the sum over its frames of
/// each frame's fit cost, without the pull toward the prior, plus
/// `smoothness * mean((p_k - p_k+1)^2)` for every pair of neighbouring
/// frames. Anchor frames (the first, the last, and up to four where the
/// formant track turns away from a straight path by more than about 35%)
/// are fitted as one fit of `first_frame`; the frames between two anchors
/// start from the parameters interpolated between them as far as their
/// formants have gone. Then every frame is fitted again, pulled toward both
/// its neighbours and started where it is: a pass forward on a budget of
/// `frame_evaluations` analyses a frame, then `refinement_passes` passes in
/// alternating directions on `refinement_evaluations`. A frame that the
/// first pass leaves more than `warned_miss` from a target (a jump in the
/// track) is searched again as a first frame, with the same pull toward
/// its neighbours, and keeps the closer of the two fits.
struct TrackFitSettings {
  FitSettings first_frame;
  /// Weight of the pull between neighbouring frames. At 0.01 a step of 0.3
  /// standard deviations in every parameter from one frame to the next
  /// weighs as much as missing a formant by 3%. Finite, at least 0.
  double smoothness = 0.01;
  int frame_evaluations = 100;      ///< analyses a frame in the first pass; at least 1
  int refinement_passes = 1;        ///< passes after the first; at least 0
  int refinement_evaluations = 60;  ///< analyses a frame in each of them; at least 1
  /// Analyses of the search again of a frame the first pass leaves far from
  /// its targets, at most; 0 skips that search. By default those of a first
  /// frame (`first_frame.max_evaluations`).
  std::optional<int> jump_evaluations;
};

/// The parameters of every frame, in the order of the frames. A frame's
/// `evaluations` counts the analyses of all its fits, its `cost` is that of
/// its last fit (with the pull toward its neighbours).
struct TrackFitResult {
  std::vector<double> times_s;
  std::vector<FitResult> frames;
};

/// Fits every frame of a track (see TrackFitSettings). The same track and
/// settings give the same result bit for bit. Throws std::invalid_argument
/// naming the frame (counted from 1) when there is no frame, a time is not
/// finite or does not rise, a frame's targets are refused as by
/// `fit_formants`, or a setting is out of range; analysis::AnalysisError
/// when the data files refuse the analysis.
[[nodiscard]] TrackFitResult fit_track(const std::vector<std::filesystem::path>& data_folders,
                                       std::span<const FormantFrame> frames,
                                       const TrackFitSettings& settings = {});

/// How far a track fit has come: a step is the fit of one frame, an anchor
/// or a frame of a pass.
struct TrackFitProgress {
  std::size_t steps_done = 0;
  std::size_t total_steps = 0;  ///< the anchors, then every frame once a pass
};

/// Receives progress reports during a track fit. It may throw to end the
/// fit (a front end does so when the user interrupts): the exception
/// reaches the caller of `fit_track`, and nothing else is left behind.
using TrackFitProgressCallback = std::function<void(const TrackFitProgress&)>;

/// The same fit, reporting to `progress` after every step; the result is
/// the same as without reports.
[[nodiscard]] TrackFitResult fit_track(const std::vector<std::filesystem::path>& data_folders,
                                       std::span<const FormantFrame> frames,
                                       const TrackFitSettings& settings,
                                       const TrackFitProgressCallback& progress);

}  // namespace tractus::inversion
