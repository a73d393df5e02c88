// Articulatory inversion: bounded least squares on log formant frequency.
//
// The cost is a sum of squared residuals: one per fitted formant, the log of
// the ratio of the formant reached to its target, and one per parameter,
// sqrt(w / 7) times the parameter, which together make the plausibility
// penalty w * mean(p^2). A damped Gauss-Newton search (Levenberg-Marquardt)
// runs from several starting points, and a Nelder-Mead simplex polishes the
// best point it reached.
//
// The formants of the analysis are scan points, not interpolated peaks, so a
// formant moves in steps of a few hertz as the parameters change and the
// cost is flat between the steps. The difference step of the Jacobian is
// therefore wide enough to span several of those steps, and the simplex,
// which needs no derivatives, takes the search the last way into a cell
// where the formants match.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "messages.hpp"
#include "tractus/inversion.hpp"
#include "tractus/text_sink.hpp"

namespace tractus::inversion {

namespace {

using Parameters = std::array<double, fitted_parameter_count>;
using Formants = std::array<double, fitted_formant_count>;

constexpr int residual_count = fitted_formant_count + fitted_parameter_count;
using Residuals = std::array<double, residual_count>;
/// Derivatives of the formant residuals, one row per formant.
using FormantJacobian = std::array<Parameters, fitted_formant_count>;
using Matrix = std::array<Parameters, fitted_parameter_count>;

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
  Residuals residuals{};
  Formants reached_hz{};
  double cost = std::numeric_limits<double>::infinity();
};

Parameters clamp_to_bounds(Parameters parameters) {
  for (double& value : parameters) value = std::clamp(value, -parameter_limit, parameter_limit);
  return parameters;
}

// The cost of parameter vectors, each one analysis; remembers the best point.
class Objective {
 public:
  Objective(analysis::Analysis& analysis, const Formants& targets_hz, const FitSettings& settings)
      : analysis_(analysis),
        penalty_scale_(std::sqrt(settings.plausibility_weight / fitted_parameter_count)),
        evaluation_limit_(settings.max_evaluations) {
    input_.tractcfg = settings.tractcfg;
    input_.phycons = settings.phycons;
    input_.p3cfg[fitted_parameter_count] = settings.nasal_coupling_area;
    for (int i = 0; i < fitted_formant_count; ++i) log_targets_[i] = std::log(targets_hz[i]);
  }

  Point evaluate(const Parameters& parameters) {
    Point point;
    point.parameters = parameters;
    std::copy(parameters.begin(), parameters.end(), input_.p3cfg.begin());
    const analysis::AnalysisResult result = analysis_.analyse(input_, discard_, discard_);
    ++evaluations_;
    for (int i = 0; i < fitted_formant_count; ++i) {
      if (static_cast<std::size_t>(i) < result.formant_freqs.size()) {
        point.reached_hz[i] = result.formant_freqs[i];
        point.residuals[i] = std::log(point.reached_hz[i]) - log_targets_[i];
      } else {
        point.reached_hz[i] = std::numeric_limits<double>::quiet_NaN();
        point.residuals[i] = missing_formant_residual;
      }
    }
    for (int j = 0; j < fitted_parameter_count; ++j) {
      point.residuals[fitted_formant_count + j] = penalty_scale_ * parameters[j];
    }
    point.cost = 0.0;
    for (double residual : point.residuals) point.cost += residual * residual;
    if (point.cost < best_.cost) best_ = point;
    return point;
  }

  [[nodiscard]] double penalty_scale() const { return penalty_scale_; }
  [[nodiscard]] int evaluations() const { return evaluations_; }
  [[nodiscard]] int remaining() const { return evaluation_limit_ - evaluations_; }
  [[nodiscard]] const Point& best() const { return best_; }

 private:
  analysis::Analysis& analysis_;
  analysis::AnalysisInput input_;
  Formants log_targets_{};
  double penalty_scale_;
  int evaluation_limit_;
  int evaluations_ = 0;
  NullSink discard_;
  Point best_;
};

// Forward differences of the formant residuals, backward where the forward
// step would leave the bounds.
FormantJacobian formant_jacobian(Objective& objective, const Point& at) {
  FormantJacobian jacobian{};
  for (int j = 0; j < fitted_parameter_count; ++j) {
    Parameters moved = at.parameters;
    const double step =
        moved[j] + jacobian_step <= parameter_limit ? jacobian_step : -jacobian_step;
    moved[j] += step;
    const Point neighbour = objective.evaluate(moved);
    for (int i = 0; i < fitted_formant_count; ++i) {
      jacobian[i][j] = (neighbour.residuals[i] - at.residuals[i]) / step;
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
  Point current = objective.evaluate(clamp_to_bounds(start));
  double damping = initial_damping;
  int stalls = 0;
  const double penalty_curvature = objective.penalty_scale() * objective.penalty_scale();
  while (objective.evaluations() + fitted_parameter_count < stop_at) {
    const FormantJacobian jacobian = formant_jacobian(objective, current);
    // Normal equations J^T J and J^T r; the penalty rows are the diagonal
    // penalty_scale, known without differences.
    Matrix normal{};
    Parameters gradient{};
    for (int j = 0; j < fitted_parameter_count; ++j) {
      for (int k = 0; k < fitted_parameter_count; ++k) {
        for (int i = 0; i < fitted_formant_count; ++i) {
          normal[j][k] += jacobian[i][j] * jacobian[i][k];
        }
      }
      normal[j][j] += penalty_curvature;
      for (int i = 0; i < fitted_formant_count; ++i) {
        gradient[j] += jacobian[i][j] * current.residuals[i];
      }
      gradient[j] += objective.penalty_scale() * current.residuals[fitted_formant_count + j];
    }
    bool accepted = false;
    double gain = 0.0;
    while (damping <= maximum_damping && objective.evaluations() < stop_at) {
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
  if (budget < n) return;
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
  while (objective.evaluations() + n + 2 <= stop_at) {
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

// Starting point `index`: the neutral shape first, then the points of a
// Halton sequence spread over +-start_spread, deterministic and well spread
// for any number of points.
Parameters starting_point(int index) {
  constexpr std::array<int, fitted_parameter_count> bases{2, 3, 5, 7, 11, 13, 17};
  Parameters point{};
  if (index == 0) return point;
  for (int j = 0; j < fitted_parameter_count; ++j) {
    point[j] = start_spread * (2.0 * radical_inverse(index, bases[j]) - 1.0);
  }
  return point;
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
  if (!std::isfinite(settings.plausibility_weight) || settings.plausibility_weight < 0.0) {
    throw std::invalid_argument(
        messages::plausibility_weight_invalid(settings.plausibility_weight));
  }
  if (settings.max_evaluations < 1) {
    throw std::invalid_argument(messages::evaluation_limit_too_small(settings.max_evaluations));
  }
}

}  // namespace

FitResult fit_formants(analysis::Analysis& analysis, const Formants& targets_hz,
                       const FitSettings& settings) {
  check_fit(targets_hz, settings);
  Objective objective(analysis, targets_hz, settings);

  const int reserve = std::min(polish_reserve, settings.max_evaluations / 4);
  for (int start = 0; start < settings.start_count; ++start) {
    const int left = objective.remaining() - reserve;
    if (left <= 0) break;
    const int budget = left / (settings.start_count - start);
    descend(objective, starting_point(start), std::max(budget, 1));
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
  return result;
}

}  // namespace tractus::inversion
