// Articulatory inversion: bounded least squares on log formant frequency.
//
// The cost is a sum of squared residuals: one per fitted formant, the log of
// the ratio of the formant reached to its target; one per shape limit, how
// far the tract lies past the margin of a plausible shape; and one per
// parameter, sqrt(w * weight / 7) times its distance from the prior, which
// together make the pull w * mean(weight * (p - prior)^2). A damped
// Gauss-Newton search (Levenberg-Marquardt) runs from several starting
// points, and a Nelder-Mead simplex polishes the best point it reached.
//
// The formants of the analysis are scan points, not interpolated peaks, so a
// formant moves in steps of a few hertz as the parameters change and the
// cost is flat between the steps. The difference step of the Jacobian is
// therefore wide enough to span several of those steps, and the simplex,
// which needs no derivatives, takes the search the last way into a cell
// where the formants match. With a robustness margin every point is judged
// together with two neighbours, which makes the cost prefer the middle of a
// cell to its edge.
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <utility>

#include "fit_on_data.hpp"
#include "messages.hpp"
#include "tractus/input_policy.hpp"
#include "tractus/inversion.hpp"
#include "tractus/text_sink.hpp"

namespace tractus::inversion {

namespace {

using Formants = std::array<double, fitted_formant_count>;

// The residuals of one analysis: the formants, then the four shape limits
// (too long, too short, too narrow, too wide), then the crossing of the
// outlines, which is all or nothing and has no useful derivative.
constexpr int shape_limit_count = 4;
constexpr int residuals_per_analysis = fitted_formant_count + shape_limit_count + 1;
constexpr int crossing_residual = residuals_per_analysis - 1;
// A point with a robustness margin is the point and two neighbours.
constexpr int most_analyses_per_point = 3;
constexpr int most_measured_residuals = most_analyses_per_point * residuals_per_analysis;
using MeasuredResiduals = std::array<double, most_measured_residuals>;
/// Derivatives of the measured residuals, one row per residual.
using Jacobian = std::array<Parameters, most_measured_residuals>;
using Matrix = std::array<Parameters, fitted_parameter_count>;

// The margins inside the plausible shape that the penalty keeps, so that a
// fitted tract does not sit on the edge of the plausible range; for the adult
// male, scaled with the speaker's size.
constexpr double shortest_kept_length = 15.5;  // cm
constexpr double longest_kept_length = 18.9;   // cm
constexpr double smallest_kept_area = 0.15;    // cm^2
constexpr double largest_kept_area = 12.0;     // cm^2
// Outlines that cross cost as much as missing a formant by a factor e.
constexpr double crossing_residual_value = 1.0;
constexpr double largest_robustness_margin = 0.5;

// A formant that the analysis did not find counts as missed by a factor of
// e^5 (about 150): worse than any formant of the scan band (40 to 5000 Hz)
// misses a target in that band, yet finite, so that a search started where
// the tract shows too few resonances can leave.
constexpr double missing_formant_residual = 5.0;

// Forward-difference step of the Jacobian, in standard deviations. A formant
// moves in steps of about 8 Hz (the scan spacing next to a peak), roughly
// what a change of 0.1 in one parameter gives; a step of 0.3 spans a few of
// them, so that the slope measured is the trend, not one jump.
constexpr double jacobian_step = 0.3;

// Damping of the Gauss-Newton step, added to the diagonal of the normal
// equations (whose entries are of order 0.01 to 0.1).
constexpr double initial_damping = 1e-3;
constexpr double damping_decrease = 1.0 / 3.0;
constexpr double damping_increase = 4.0;
constexpr double minimum_damping = 1e-9;
constexpr double maximum_damping = 1e3;
// A descent ends after stall_limit successive steps that each gain less
// than stall_share of the cost plus stall_floor. The floor, the square of a
// 0.03% miss, ends a descent whose cost has fallen to nothing, where any
// share of it is no gain.
constexpr double stall_share = 1e-3;
constexpr double stall_floor = 1e-7;
constexpr int stall_limit = 3;

// The polish starts from a simplex of edge simplex_edge, about one step of
// the first formant, and stops when no vertex lies farther than
// simplex_collapsed from the best in any parameter.
constexpr double simplex_edge = 0.1;
constexpr double simplex_collapsed = 1e-3;
// Analyses kept back from the descents for the polish, at most a quarter of
// the cap.
constexpr int polish_reserve = 600;

// Starting points after the neutral shape lie within +-start_spread: spread
// over the space of usual shapes, away from the extremes of the bounds.
constexpr double start_spread = 2.0;

struct Point {
  Parameters parameters{};
  /// The residuals of every analysis of the point, each scaled by
  /// 1/sqrt(analyses per point) so that the cost is their mean.
  MeasuredResiduals measured{};
  Parameters prior_residuals{};
  Formants reached_hz{};  ///< at the point itself
  ShapeAssessment shape;  ///< at the point itself
  double cost = std::numeric_limits<double>::infinity();
};

// How far `value` lies above `limit`; 0 below it.
double excess(double value, double limit) { return value > limit ? value - limit : 0.0; }

Parameters clamp_to_bounds(Parameters parameters) {
  for (double& value : parameters) value = std::clamp(value, -parameter_limit, parameter_limit);
  return parameters;
}

// The cost of parameter vectors, each one analysis against data files read
// once for the whole fit; remembers the best point.
class Objective {
 public:
  Objective(const analysis::AnalysisData& data, const Formants& targets_hz,
            const FitSettings& settings)
      : evaluator_(data),
        prior_(settings.prior),
        shape_penalty_(settings.shape_penalty),
        longest_length_(longest_kept_length * settings.speaker_size),
        shortest_length_(shortest_kept_length * settings.speaker_size),
        log_smallest_area_(
            std::log(smallest_kept_area * settings.speaker_size * settings.speaker_size)),
        log_largest_area_(
            std::log(largest_kept_area * settings.speaker_size * settings.speaker_size)),
        robustness_margin_(settings.robustness_margin),
        analyses_per_point_(analyses_per_point(settings)),
        sample_scale_(1.0 / std::sqrt(analyses_per_point_)),
        evaluation_limit_(settings.max_evaluations),
        interruption_check_(settings.interruption_check) {
    input_.tractcfg = settings.tractcfg;
    input_.phycons = settings.phycons;
    input_.p3cfg[fitted_parameter_count] = settings.nasal_coupling_area;
    for (int i = 0; i < fitted_formant_count; ++i) log_targets_[i] = std::log(targets_hz[i]);
    for (int j = 0; j < fitted_parameter_count; ++j) {
      prior_scale_[j] = std::sqrt(settings.plausibility_weight * settings.prior_weights[j] /
                                  fitted_parameter_count);
    }
  }

  Point evaluate(const Parameters& parameters) {
    Point point;
    point.parameters = parameters;
    for (int sample = 0; sample < analyses_per_point_; ++sample) {
      // The neighbours lie +-margin away in every parameter, in alternating
      // directions, so that together they probe every parameter both ways.
      Parameters probed = parameters;
      if (sample > 0) {
        const double direction = sample == 1 ? 1.0 : -1.0;
        for (int j = 0; j < fitted_parameter_count; ++j) {
          probed[j] += (j % 2 == 0 ? direction : -direction) * robustness_margin_;
        }
      }
      measure(probed, sample, point);
    }
    point.cost = 0.0;
    for (int k = 0; k < measured_count(); ++k) point.cost += point.measured[k] * point.measured[k];
    for (int j = 0; j < fitted_parameter_count; ++j) {
      point.prior_residuals[j] = prior_scale_[j] * (parameters[j] - prior_[j]);
      point.cost += point.prior_residuals[j] * point.prior_residuals[j];
    }
    if (point.cost < best_.cost) best_ = point;
    return point;
  }

  static int analyses_per_point(const FitSettings& settings) {
    return settings.robustness_margin > 0.0 ? most_analyses_per_point : 1;
  }

  [[nodiscard]] const Parameters& prior_scale() const { return prior_scale_; }
  [[nodiscard]] int measured_count() const { return analyses_per_point_ * residuals_per_analysis; }
  [[nodiscard]] int analyses_per_point() const { return analyses_per_point_; }
  [[nodiscard]] int evaluations() const { return evaluations_; }
  [[nodiscard]] int remaining() const { return evaluation_limit_ - evaluations_; }
  [[nodiscard]] const Point& best() const { return best_; }

 private:
  // One analysis at `parameters`: its residuals into block `sample` of the
  // point, and for the point itself (sample 0) its formants and shape.
  void measure(const Parameters& parameters, int sample, Point& point) {
    if (interruption_check_) interruption_check_();
    std::copy(parameters.begin(), parameters.end(), input_.p3cfg.begin());
    evaluator_.evaluate(input_, result_);
    const analysis::AnalysisResult& result = result_;
    ++evaluations_;
    double* residuals =
        point.measured.data() + static_cast<std::ptrdiff_t>(sample) * residuals_per_analysis;
    for (int i = 0; i < fitted_formant_count; ++i) {
      const bool found = static_cast<std::size_t>(i) < result.formant_freqs.size();
      if (sample == 0) {
        point.reached_hz[i] =
            found ? result.formant_freqs[i] : std::numeric_limits<double>::quiet_NaN();
      }
      residuals[i] = found ? std::log(double{result.formant_freqs[i]}) - log_targets_[i]
                           : missing_formant_residual;
    }
    const ShapeAssessment shape = assess_shape(result);
    if (sample == 0) point.shape = shape;
    if (shape_penalty_) {
      // A section whose area the nasal coupling took wholly counts as closed.
      const double smallest = std::max(shape.smallest_area, double{area_floor});
      double* limits = residuals + fitted_formant_count;
      limits[0] = excess(shape.length, longest_length_);
      limits[1] = excess(shortest_length_, shape.length);
      limits[2] = excess(log_smallest_area_, std::log(smallest));
      limits[3] = excess(std::log(shape.largest_area), log_largest_area_);
      residuals[crossing_residual] = shape.outlines_cross ? crossing_residual_value : 0.0;
    } else {
      std::fill(residuals + fitted_formant_count, residuals + residuals_per_analysis, 0.0);
    }
    for (int k = 0; k < residuals_per_analysis; ++k) residuals[k] *= sample_scale_;
  }

  analysis::AnalysisEvaluator evaluator_;
  analysis::AnalysisResult result_;  // reused, so that evaluations stop allocating
  analysis::AnalysisInput input_;
  Formants log_targets_{};
  Parameters prior_;
  Parameters prior_scale_{};
  bool shape_penalty_;
  // The kept limits for the speaker's size.
  double longest_length_;
  double shortest_length_;
  double log_smallest_area_;
  double log_largest_area_;
  double robustness_margin_;
  int analyses_per_point_;
  double sample_scale_;
  int evaluation_limit_;
  std::function<void()> interruption_check_;
  int evaluations_ = 0;
  Point best_;
};

// Forward differences of the measured residuals, backward where the forward
// step would leave the bounds. The crossing of the outlines is left out:
// it jumps, and a step that makes the outlines cross is refused by its cost.
Jacobian measured_jacobian(Objective& objective, const Point& at) {
  Jacobian jacobian{};
  for (int j = 0; j < fitted_parameter_count; ++j) {
    Parameters moved = at.parameters;
    const double step =
        moved[j] + jacobian_step <= parameter_limit ? jacobian_step : -jacobian_step;
    moved[j] += step;
    const Point neighbour = objective.evaluate(moved);
    for (int k = 0; k < objective.measured_count(); ++k) {
      if (k % residuals_per_analysis == crossing_residual) continue;
      jacobian[k][j] = (neighbour.measured[k] - at.measured[k]) / step;
    }
  }
  return jacobian;
}

// Solves the symmetric positive definite system by Cholesky factorisation;
// false when the matrix is not positive definite.
bool solve_positive_definite(Matrix matrix, Parameters& right_side) {
  constexpr int n = fitted_parameter_count;
  for (int k = 0; k < n; ++k) {
    double pivot = matrix[k][k];
    for (int m = 0; m < k; ++m) pivot -= matrix[k][m] * matrix[k][m];
    if (!(pivot > 0.0)) return false;
    matrix[k][k] = std::sqrt(pivot);
    for (int i = k + 1; i < n; ++i) {
      double value = matrix[i][k];
      for (int m = 0; m < k; ++m) value -= matrix[i][m] * matrix[k][m];
      matrix[i][k] = value / matrix[k][k];
    }
  }
  for (int i = 0; i < n; ++i) {
    for (int m = 0; m < i; ++m) right_side[i] -= matrix[i][m] * right_side[m];
    right_side[i] /= matrix[i][i];
  }
  for (int i = n - 1; i >= 0; --i) {
    for (int m = i + 1; m < n; ++m) right_side[i] -= matrix[m][i] * right_side[m];
    right_side[i] /= matrix[i][i];
  }
  return true;
}

// Damped Gauss-Newton descent from `start`, each step projected onto the
// bounds; ends when the cost stops falling or `budget` analyses are spent.
// The objective keeps the best point.
void descend(Objective& objective, const Parameters& start, int budget) {
  const int stop_at = objective.evaluations() + budget;
  const int point_analyses = objective.analyses_per_point();
  Point current = objective.evaluate(clamp_to_bounds(start));
  double damping = initial_damping;
  int stalls = 0;
  const Parameters& prior_scale = objective.prior_scale();
  while (objective.evaluations() + fitted_parameter_count * point_analyses < stop_at) {
    const Jacobian jacobian = measured_jacobian(objective, current);
    // Normal equations J^T J and J^T r; the prior rows are the diagonal
    // prior_scale, known without differences.
    Matrix normal{};
    Parameters gradient{};
    for (int j = 0; j < fitted_parameter_count; ++j) {
      for (int k = 0; k < fitted_parameter_count; ++k) {
        for (int i = 0; i < objective.measured_count(); ++i) {
          normal[j][k] += jacobian[i][j] * jacobian[i][k];
        }
      }
      normal[j][j] += prior_scale[j] * prior_scale[j];
      for (int i = 0; i < objective.measured_count(); ++i) {
        gradient[j] += jacobian[i][j] * current.measured[i];
      }
      gradient[j] += prior_scale[j] * current.prior_residuals[j];
    }
    bool accepted = false;
    double gain = 0.0;
    while (damping <= maximum_damping && objective.evaluations() + point_analyses <= stop_at) {
      Matrix damped = normal;
      for (int j = 0; j < fitted_parameter_count; ++j) damped[j][j] += damping;
      Parameters step = gradient;
      for (double& value : step) value = -value;
      if (!solve_positive_definite(damped, step)) {
        damping *= damping_increase;
        continue;
      }
      Parameters trial = current.parameters;
      for (int j = 0; j < fitted_parameter_count; ++j) trial[j] += step[j];
      trial = clamp_to_bounds(trial);
      if (trial == current.parameters) break;
      const Point candidate = objective.evaluate(trial);
      if (candidate.cost < current.cost) {
        gain = current.cost - candidate.cost;
        current = candidate;
        damping = std::max(damping * damping_decrease, minimum_damping);
        accepted = true;
        break;
      }
      damping *= damping_increase;
    }
    if (!accepted) break;
    stalls = gain < stall_share * current.cost + stall_floor ? stalls + 1 : 0;
    if (stalls >= stall_limit) break;
  }
}

// Nelder-Mead simplex from `start`, vertices projected onto the bounds;
// spends at most `budget` analyses. The objective keeps the best point;
// `start` is a copy, as it is often that best point, which the search moves.
void polish(Objective& objective, Point start, int budget) {
  constexpr int n = fitted_parameter_count;
  const int stop_at = objective.evaluations() + budget;
  const int point_analyses = objective.analyses_per_point();
  if (budget < n * point_analyses) return;
  std::array<Point, n + 1> simplex;
  simplex[0] = start;
  for (int j = 0; j < n; ++j) {
    Parameters vertex = start.parameters;
    vertex[j] += vertex[j] + simplex_edge <= parameter_limit ? simplex_edge : -simplex_edge;
    simplex[j + 1] = objective.evaluate(vertex);
  }
  const auto by_cost = [](const Point& a, const Point& b) { return a.cost < b.cost; };
  const auto along = [](const Parameters& centroid, const Parameters& vertex, double factor) {
    Parameters result{};
    for (int j = 0; j < n; ++j) result[j] = centroid[j] + factor * (vertex[j] - centroid[j]);
    return clamp_to_bounds(result);
  };
  // An iteration takes at most a reflection, a contraction and a shrink.
  while (objective.evaluations() + (n + 2) * point_analyses <= stop_at) {
    std::stable_sort(simplex.begin(), simplex.end(), by_cost);
    double size = 0.0;
    for (int v = 1; v <= n; ++v) {
      for (int j = 0; j < n; ++j) {
        size = std::max(size, std::abs(simplex[v].parameters[j] - simplex[0].parameters[j]));
      }
    }
    if (size < simplex_collapsed) break;
    Parameters centroid{};
    for (int v = 0; v < n; ++v) {
      for (int j = 0; j < n; ++j) centroid[j] += simplex[v].parameters[j] / n;
    }
    Point& worst = simplex[n];
    const Point reflected = objective.evaluate(along(centroid, worst.parameters, -1.0));
    if (reflected.cost < simplex[0].cost) {
      const Point expanded = objective.evaluate(along(centroid, worst.parameters, -2.0));
      worst = expanded.cost < reflected.cost ? expanded : reflected;
      continue;
    }
    if (reflected.cost < simplex[n - 1].cost) {
      worst = reflected;
      continue;
    }
    const bool outside = reflected.cost < worst.cost;
    const Point contracted =
        objective.evaluate(along(centroid, outside ? reflected.parameters : worst.parameters, 0.5));
    if (contracted.cost < std::min(worst.cost, reflected.cost)) {
      worst = contracted;
      continue;
    }
    for (int v = 1; v <= n; ++v) {
      simplex[v] = objective.evaluate(along(simplex[0].parameters, simplex[v].parameters, 0.5));
    }
  }
}

// Radical inverse of `index` in `base`: the van der Corput sequence, the
// coordinates of a Halton sequence when the bases are distinct primes.
double radical_inverse(int index, int base) {
  double value = 0.0;
  double scale = 1.0 / base;
  for (; index > 0; index /= base, scale /= base) value += (index % base) * scale;
  return value;
}

// Starting point `index`: the given start or else the prior first (by
// default the neutral shape), then the points of a Halton sequence spread over +-start_spread,
// deterministic and well spread for any number of points.
Parameters starting_point(int index, const FitSettings& settings) {
  constexpr std::array<int, fitted_parameter_count> bases{2, 3, 5, 7, 11, 13, 17};
  if (index == 0) return settings.start.value_or(settings.prior);
  Parameters point{};
  for (int j = 0; j < fitted_parameter_count; ++j) {
    point[j] = start_spread * (2.0 * radical_inverse(index, bases[j]) - 1.0);
  }
  return point;
}

}  // namespace

void use_start_count(FitSettings& settings, int start_count) {
  const FitSettings defaults;
  const int analyses_per_start = defaults.max_evaluations / defaults.start_count;
  settings.start_count = start_count;
  settings.max_evaluations = std::max(defaults.max_evaluations, analyses_per_start * start_count);
}

void check_fit(const Formants& targets_hz, const FitSettings& settings) {
  for (int i = 0; i < fitted_formant_count; ++i) {
    const double target = targets_hz[i];
    if (!std::isfinite(target) || !(target > 0.0)) {
      throw std::invalid_argument(messages::target_not_positive(i + 1, target));
    }
    if (i > 0 && !(target > targets_hz[i - 1])) {
      throw std::invalid_argument(
          messages::targets_not_ascending(i + 1, targets_hz[i - 1], target));
    }
  }
  if (settings.start_count < 1) {
    throw std::invalid_argument(messages::start_count_too_small(settings.start_count));
  }
  if (settings.start_count > most_start_count) {
    throw std::invalid_argument(messages::start_count_range(most_start_count));
  }
  if (!std::isfinite(settings.plausibility_weight) || settings.plausibility_weight < 0.0) {
    throw std::invalid_argument(
        messages::plausibility_weight_invalid(settings.plausibility_weight));
  }
  for (int j = 0; j < fitted_parameter_count; ++j) {
    const double value = settings.prior[j];
    if (!std::isfinite(value) || std::abs(value) > parameter_limit) {
      throw std::invalid_argument(messages::prior_invalid(j + 1, value));
    }
    if (settings.start && !std::isfinite((*settings.start)[j])) {
      throw std::invalid_argument(messages::start_invalid(j + 1, (*settings.start)[j]));
    }
    const double weight = settings.prior_weights[j];
    if (!std::isfinite(weight) || weight < 0.0) {
      throw std::invalid_argument(messages::prior_weight_invalid(j + 1, weight));
    }
  }
  if (!(settings.robustness_margin >= 0.0 &&
        settings.robustness_margin <= largest_robustness_margin)) {
    throw std::invalid_argument(
        messages::robustness_margin_invalid(settings.robustness_margin, largest_robustness_margin));
  }
  if (!std::isfinite(settings.speaker_size) || !(settings.speaker_size > 0.0)) {
    throw std::invalid_argument(messages::speaker_size_invalid(settings.speaker_size));
  }
  const int point_analyses = Objective::analyses_per_point(settings);
  if (settings.max_evaluations < point_analyses) {
    throw std::invalid_argument(
        messages::evaluation_limit_too_small(settings.max_evaluations, point_analyses));
  }
  // The switches, constants and coupling area, as every front end checks them.
  analysis::refuse(analysis::switches_problem("tractcfg", settings.tractcfg));
  analysis::refuse(analysis::constants_problem("phycons", settings.phycons));
  analysis::refuse(
      analysis::nasal_area_problem("the nasal coupling area", settings.nasal_coupling_area));
}

std::optional<std::string> start_count_problem(double start_count) {
  if (start_count >= 1 && start_count <= most_start_count &&
      std::trunc(start_count) == start_count) {
    return std::nullopt;
  }
  return messages::start_count_range(most_start_count);
}

FitResult fit_formants(const std::vector<std::filesystem::path>& data_folders,
                       const Formants& targets_hz, const FitSettings& settings) {
  check_fit(targets_hz, settings);
  // The files an analysis would read for these switches, read once; their
  // messages are of no use to a fit.
  NullSink discard;
  return fit_on_data(analysis::AnalysisData(data_folders, settings.tractcfg, discard), targets_hz,
                     settings);
}

FitResult fit_on_data(const analysis::AnalysisData& data, const Formants& targets_hz,
                      const FitSettings& settings) {
  check_fit(targets_hz, settings);
  Objective objective(data, targets_hz, settings);

  const int reserve = std::min(polish_reserve, settings.max_evaluations / 4);
  const int point_analyses = objective.analyses_per_point();
  for (int start = 0; start < settings.start_count; ++start) {
    const int left = objective.remaining() - reserve;
    if (left < point_analyses) break;
    const int budget = left / (settings.start_count - start);
    descend(objective, starting_point(start, settings), std::max(budget, point_analyses));
  }
  polish(objective, objective.best(), objective.remaining());

  const Point& best = objective.best();
  FitResult result;
  result.parameters = best.parameters;
  result.targets_hz = targets_hz;
  result.reached_hz = best.reached_hz;
  for (int i = 0; i < fitted_formant_count; ++i) {
    result.relative_error[i] = (best.reached_hz[i] - targets_hz[i]) / targets_hz[i];
  }
  result.cost = best.cost;
  result.evaluations = objective.evaluations();
  result.shape = best.shape;
  return result;
}

}  // namespace tractus::inversion
