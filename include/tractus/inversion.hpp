// Articulatory inversion: the seven articulatory parameters whose formants
// match measured F1-F3.
#pragma once

#include <array>

#include "tractus/analysis.hpp"

namespace tractus::inversion {

inline constexpr int fitted_formant_count = 3;
inline constexpr int fitted_parameter_count = 7;
/// Every parameter of a fit lies within +-parameter_limit standard deviations.
inline constexpr double parameter_limit = 3.0;

/// What a fit holds fixed, and how it searches.
struct FitSettings {
  std::array<double, 4> tractcfg{1, 1, 0, 0};  ///< radiation, walls, nasal branch, glottal switch
  std::array<double, 5> phycons{0.00114, 35000, 1600, 1.5, 300000};
  double nasal_coupling_area = 0.0;  ///< cm^2
  int start_count = 8;               ///< starting points of the search
  /// Weight of the penalty that keeps the shape plausible: the cost adds
  /// plausibility_weight * mean(p^2). At 0.001 a shape one standard deviation
  /// from neutral in every parameter weighs as much as missing one formant by
  /// about 3%, enough to choose among the many shapes that match without
  /// pulling the formants away from the targets.
  double plausibility_weight = 0.001;
  int max_evaluations = 5000;  ///< cap on the analyses of one fit
};

/// The parameters found and how close their formants come to the targets.
struct FitResult {
  std::array<double, fitted_parameter_count> parameters{};
  std::array<double, fitted_formant_count> targets_hz{};
  std::array<double, fitted_formant_count> reached_hz{};  ///< NaN where fewer formants were found
  std::array<double, fitted_formant_count> relative_error{};  ///< (reached - target) / target
  double cost = 0.0;    ///< least-squares cost on log frequency, penalty included
  int evaluations = 0;  ///< analyses the search ran
};

/// Finds the parameters whose first three formants come closest to
/// `targets_hz` on a log-frequency scale. The search is deterministic: the
/// same targets and settings give the same result bit for bit. Throws
/// std::invalid_argument when the targets are not finite, positive and
/// strictly ascending, or when `start_count` or `max_evaluations` is below 1
/// or `plausibility_weight` is negative or not finite; throws
/// analysis::AnalysisError when the data files refuse the analysis.
[[nodiscard]] FitResult fit_formants(analysis::Analysis& analysis,
                                     const std::array<double, fitted_formant_count>& targets_hz,
                                     const FitSettings& settings = {});

}  // namespace tractus::inversion
