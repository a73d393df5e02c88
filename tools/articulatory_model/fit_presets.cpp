// Fits the vowel presets of the articulatory model: for every vowel of a
// target table, the seven parameters whose first three formants come closest
// to the targets while the tract keeps a plausible shape. Also prints what
// each parameter does on its own, and checks a preset file.
//
//   fit_presets ROOT sweep             F1-F3, length and area range per parameter
//   fit_presets ROOT check PRESETS TARGETS  the formants and shape of every preset
//   fit_presets ROOT fit TARGETS SKETCHES   the preset file on standard output,
//                                           the fitted vowels on standard error
//   fit_presets ROOT invert TARGETS         what the library's inversion finds
//                                           for every vowel, as a cross-check
//
// ROOT is the folder that holds data/specdata/trelm_spec.dat and
// data/area/Nt.are.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tractus/analysis.hpp"
#include "tractus/inversion.hpp"
#include "tractus/text_sink.hpp"

namespace {

using tractus::analysis::Analysis;
using tractus::analysis::AnalysisInput;
using tractus::analysis::AnalysisResult;
using Parameters = std::array<double, 7>;
using Formants = std::array<double, 3>;

constexpr double parameter_limit = 3.0;
// Shape limits kept with a margin inside the plausible range (0.1 .. 15 cm^2,
// 15 .. 19 cm), so that the fitted presets do not sit on the edge.
constexpr double smallest_plausible_area = 0.15;
constexpr double largest_plausible_area = 12.0;
constexpr double shortest_plausible_length = 15.5;
constexpr double longest_plausible_length = 18.9;

// How strongly each parameter is pulled toward the sketch of the vowel (the
// articulation a phonetician would draw): the pull only decides between
// articulations that reach the formants about equally well. The tongue tip
// and the larynx are pulled harder, so the fit reaches for them last.
constexpr std::array<double, 7> sketch_pull = {3e-4, 3e-4, 3e-4, 6e-4, 3e-4, 3e-4, 6e-4};

struct Tract {
  Formants formants{NAN, NAN, NAN};
  double length = 0.0;
  double smallest_area = 0.0;
  double largest_area = 0.0;
  bool outlines_cross = false;
};

double cross(tractus::analysis::Point o, tractus::analysis::Point a, tractus::analysis::Point b) {
  return (double{a.x} - o.x) * (double{b.y} - o.y) - (double{a.y} - o.y) * (double{b.x} - o.x);
}

// Whether segment p1-p2 properly crosses segment q1-q2 (shared end points and
// touching do not count: a closure touches, it does not cross).
bool segments_cross(tractus::analysis::Point p1, tractus::analysis::Point p2,
                    tractus::analysis::Point q1, tractus::analysis::Point q2) {
  const double d1 = cross(q1, q2, p1);
  const double d2 = cross(q1, q2, p2);
  const double d3 = cross(p1, p2, q1);
  const double d4 = cross(p1, p2, q2);
  return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

bool outlines_cross(const AnalysisResult& result) {
  const int count = result.outline_point_count;
  for (int i = 0; i + 1 < count; ++i) {
    for (int j = 0; j + 1 < count; ++j) {
      if (segments_cross(result.inner_outline[i], result.inner_outline[i + 1],
                         result.outer_outline[j], result.outer_outline[j + 1])) {
        return true;
      }
    }
  }
  return false;
}

class TractEvaluator {
 public:
  explicit TractEvaluator(const std::string& root) : analysis_({std::filesystem::path(root)}) {}

  Tract evaluate(const Parameters& parameters) {
    AnalysisInput input;
    input.tractcfg = {1, 1, 0, 0};
    input.phycons = {0.00114, 35000, 1600, 1.5, 300000};
    std::copy(parameters.begin(), parameters.end(), input.p3cfg.begin());
    const AnalysisResult result = analysis_.analyse(input, console_, process_output_);
    ++evaluations_;
    Tract tract;
    for (std::size_t k = 0; k < 3 && k < result.formant_freqs.size(); ++k) {
      tract.formants[k] = result.formant_freqs[k];
    }
    tract.smallest_area = result.area_function[0].area;
    tract.largest_area = result.area_function[0].area;
    for (const tractus::TubeSection& section : result.area_function) {
      tract.length += section.length;
      tract.smallest_area = std::min(tract.smallest_area, double{section.area});
      tract.largest_area = std::max(tract.largest_area, double{section.area});
    }
    tract.outlines_cross = outlines_cross(result);
    return tract;
  }

  [[nodiscard]] long evaluations() const { return evaluations_; }

 private:
  Analysis analysis_;
  tractus::NullSink console_;
  tractus::NullSink process_output_;
  long evaluations_ = 0;
};

double squared_excess(double value, double limit) {
  return value > limit ? (value - limit) * (value - limit) : 0.0;
}

// The presets are written with two decimals.
Parameters rounded(const Parameters& parameters) {
  Parameters result{};
  for (std::size_t k = 0; k < parameters.size(); ++k) {
    result[k] = std::round(parameters[k] * 100.0) / 100.0;
  }
  return result;
}

// Squared log-frequency error, plus penalties that keep the parameters and
// the shape plausible and the pull toward the sketch, at one point.
double point_cost(TractEvaluator& evaluator, const Parameters& parameters, const Formants& targets,
                  const Parameters& sketch) {
  const Tract tract = evaluator.evaluate(parameters);
  double total = 0.0;
  for (std::size_t k = 0; k < 3; ++k) {
    if (!std::isfinite(tract.formants[k])) {
      return 1e6;
    }
    const double error = std::log(tract.formants[k] / targets[k]);
    total += error * error;
  }
  for (std::size_t k = 0; k < parameters.size(); ++k) {
    total += 0.1 * squared_excess(std::abs(parameters[k]), parameter_limit - 0.5);
    total += sketch_pull[k] * (parameters[k] - sketch[k]) * (parameters[k] - sketch[k]);
  }
  total += squared_excess(std::log(smallest_plausible_area), std::log(tract.smallest_area));
  total += squared_excess(std::log(tract.largest_area), std::log(largest_plausible_area));
  total += squared_excess(tract.length, longest_plausible_length);
  total += squared_excess(shortest_plausible_length, tract.length);
  if (tract.outlines_cross) {
    total += 1.0;
  }
  return total;
}

// The formants come from a scan whose frequency step is coarse at low
// frequencies, so the point cost is a staircase in the parameters. The mean
// over the rounded point and two neighbours a little away on either side
// prefers the middle of a step, where the preset keeps its formants under
// the rounding and small changes.
double cost(TractEvaluator& evaluator, const Parameters& parameters, const Formants& targets,
            const Parameters& sketch) {
  constexpr double nudge = 0.03;
  const Parameters centre = rounded(parameters);
  Parameters above = centre;
  Parameters below = centre;
  for (std::size_t k = 0; k < centre.size(); ++k) {
    const double sign = k % 2 == 0 ? 1.0 : -1.0;
    above[k] += sign * nudge;
    below[k] -= sign * nudge;
  }
  return (point_cost(evaluator, centre, targets, sketch) +
          point_cost(evaluator, above, targets, sketch) +
          point_cost(evaluator, below, targets, sketch)) /
         3.0;
}

// Nelder-Mead simplex search from `start` with initial steps `step`.
Parameters minimise(TractEvaluator& evaluator, const Formants& targets, const Parameters& sketch,
                    const Parameters& start, double step, int iterations, double& best_cost) {
  constexpr int n = 7;
  std::array<Parameters, n + 1> simplex{};
  std::array<double, n + 1> values{};
  for (int i = 0; i <= n; ++i) {
    simplex[i] = start;
    if (i > 0) {
      simplex[i][i - 1] += step;
    }
    values[i] = cost(evaluator, simplex[i], targets, sketch);
  }
  auto at = [&](const Parameters& centre, const Parameters& worst, double factor) {
    Parameters point{};
    for (int d = 0; d < n; ++d) {
      point[d] = centre[d] + factor * (worst[d] - centre[d]);
    }
    return point;
  };
  for (int iteration = 0; iteration < iterations; ++iteration) {
    std::array<int, n + 1> order{};
    for (int i = 0; i <= n; ++i) {
      order[i] = i;
    }
    std::sort(order.begin(), order.end(), [&](int a, int b) { return values[a] < values[b]; });
    const int best = order[0];
    const int worst = order[n];
    const int second_worst = order[n - 1];
    Parameters centre{};
    for (int i = 0; i <= n; ++i) {
      if (i == worst) {
        continue;
      }
      for (int d = 0; d < n; ++d) {
        centre[d] += simplex[i][d] / n;
      }
    }
    const Parameters reflected = at(centre, simplex[worst], -1.0);
    const double reflected_value = cost(evaluator, reflected, targets, sketch);
    if (reflected_value < values[best]) {
      const Parameters expanded = at(centre, simplex[worst], -2.0);
      const double expanded_value = cost(evaluator, expanded, targets, sketch);
      if (expanded_value < reflected_value) {
        simplex[worst] = expanded;
        values[worst] = expanded_value;
      } else {
        simplex[worst] = reflected;
        values[worst] = reflected_value;
      }
      continue;
    }
    if (reflected_value < values[second_worst]) {
      simplex[worst] = reflected;
      values[worst] = reflected_value;
      continue;
    }
    const Parameters contracted = at(centre, simplex[worst], 0.5);
    const double contracted_value = cost(evaluator, contracted, targets, sketch);
    if (contracted_value < values[worst]) {
      simplex[worst] = contracted;
      values[worst] = contracted_value;
      continue;
    }
    for (int i = 0; i <= n; ++i) {
      if (i == best) {
        continue;
      }
      simplex[i] = at(simplex[best], simplex[i], 0.5);
      values[i] = cost(evaluator, simplex[i], targets, sketch);
    }
  }
  const int best =
      static_cast<int>(std::min_element(values.begin(), values.end()) - values.begin());
  best_cost = values[best];
  return simplex[best];
}

void print_tract(std::FILE* out, const std::string& name, const Parameters& parameters,
                 const Tract& tract, const Formants* targets) {
  std::fprintf(out, "%-8s", name.c_str());
  for (double parameter : parameters) {
    std::fprintf(out, " %5.2f", parameter);
  }
  std::fprintf(out, " | L %5.2f A %5.2f..%5.2f%s |", tract.length, tract.smallest_area,
               tract.largest_area, tract.outlines_cross ? " CROSS" : "");
  for (std::size_t k = 0; k < 3; ++k) {
    std::fprintf(out, " %5.0f", tract.formants[k]);
    if (targets != nullptr) {
      std::fprintf(out, " (%+5.1f%%)", 100.0 * (tract.formants[k] / (*targets)[k] - 1.0));
    }
  }
  std::fprintf(out, "\n");
}

nlohmann::ordered_json read_json(const std::string& path) {
  std::ifstream file(path);
  if (!file) {
    throw std::runtime_error("cannot open " + path);
  }
  return nlohmann::ordered_json::parse(file);
}

Parameters preset_parameters(const nlohmann::ordered_json& preset) {
  Parameters parameters{};
  for (std::size_t k = 0; k < 7; ++k) {
    parameters[k] = preset.at(k).get<double>();
  }
  return parameters;
}

void sweep(TractEvaluator& evaluator) {
  for (int parameter = 0; parameter < 7; ++parameter) {
    for (double value : {-3.0, -2.0, 0.0, 2.0, 3.0}) {
      Parameters parameters{};
      parameters[parameter] = value;
      char label[8];
      std::snprintf(label, sizeof label, "p%d", parameter + 1);
      print_tract(stdout, label, parameters, evaluator.evaluate(parameters), nullptr);
    }
  }
}

void check(TractEvaluator& evaluator, const nlohmann::ordered_json& presets,
           const nlohmann::ordered_json& targets) {
  for (const auto& [name, preset] : presets.items()) {
    const Parameters parameters = preset_parameters(preset);
    Formants target{500, 1500, 2500};
    if (targets.contains(name)) {
      for (std::size_t k = 0; k < 3; ++k) {
        target[k] = targets[name][k].get<double>();
      }
    }
    print_tract(stdout, name, parameters, evaluator.evaluate(parameters), &target);
  }
}

void fit(TractEvaluator& evaluator, const nlohmann::ordered_json& targets,
         const nlohmann::ordered_json& sketches) {
  std::vector<std::pair<std::string, Parameters>> fitted = {{"neutral", Parameters{}}};
  for (const auto& [name, target_json] : targets.items()) {
    Formants target{};
    for (std::size_t k = 0; k < 3; ++k) {
      target[k] = target_json[k].get<double>();
    }
    const Parameters sketch = preset_parameters(sketches.at(name));
    // Starts: the sketch, the neutral tract and the corners of a box around
    // the neutral tract, so that the best of several valleys is found.
    std::vector<Parameters> starts = {sketch, Parameters{}};
    for (double jaw : {-1.0, 1.0}) {
      for (double body : {-1.5, 1.5}) {
        for (double lips : {-1.0, 1.0}) {
          starts.push_back(Parameters{jaw, body, 0.5 * jaw, 0.0, -lips, lips, 0.0});
        }
      }
    }
    Parameters best{};
    double best_cost = INFINITY;
    for (const Parameters& start : starts) {
      double start_cost = 0.0;
      Parameters found = minimise(evaluator, target, sketch, start, 0.8, 400, start_cost);
      found = minimise(evaluator, target, sketch, found, 0.2, 300, start_cost);
      if (start_cost < best_cost) {
        best_cost = start_cost;
        best = found;
      }
    }
    best = rounded(best);
    print_tract(stderr, name, best, evaluator.evaluate(best), &target);
    fitted.emplace_back(name, best);
  }
  // The preset file: one preset a line, the seven parameters and a nasal
  // coupling area of 0.
  std::printf("{\n");
  for (std::size_t i = 0; i < fitted.size(); ++i) {
    std::printf("  \"%s\": [", fitted[i].first.c_str());
    for (double parameter : fitted[i].second) {
      std::printf("%.2f, ", parameter == 0.0 ? 0.0 : parameter);
    }
    std::printf("0]%s\n", i + 1 < fitted.size() ? "," : "");
  }
  std::printf("}\n");
}

void invert(const std::string& root, TractEvaluator& evaluator,
            const nlohmann::ordered_json& targets) {
  Analysis analysis({std::filesystem::path(root)});
  for (const auto& [name, target_json] : targets.items()) {
    std::array<double, 3> target{};
    for (std::size_t k = 0; k < 3; ++k) {
      target[k] = target_json[k].get<double>();
    }
    const tractus::inversion::FitResult fit = tractus::inversion::fit_formants(analysis, target);
    print_tract(stdout, name, fit.parameters, evaluator.evaluate(fit.parameters), &target);
  }
}

}  // namespace

int main(int argc, char** argv) {
  constexpr const char* usage =
      "usage: fit_presets ROOT sweep | check PRESETS TARGETS | fit TARGETS SKETCHES"
      " | invert TARGETS\n";
  const std::string mode = argc >= 3 ? argv[2] : "";
  const bool known = mode == "sweep" || (mode == "check" && argc == 5) ||
                     (mode == "fit" && argc == 5) || (mode == "invert" && argc == 4);
  if (!known) {
    std::fputs(usage, stderr);
    return 2;
  }
  try {
    TractEvaluator evaluator(argv[1]);
    if (mode == "sweep") {
      sweep(evaluator);
    } else if (mode == "check") {
      check(evaluator, read_json(argv[3]), read_json(argv[4]));
    } else if (mode == "invert") {
      invert(argv[1], evaluator, read_json(argv[3]));
    } else {
      fit(evaluator, read_json(argv[3]), read_json(argv[4]));
    }
    std::fprintf(stderr, "%ld analyses\n", evaluator.evaluations());
  } catch (const std::exception& error) {
    // A missing or malformed file: the analysis and the JSON reader say which.
    std::fprintf(stderr, "fit_presets: %s\n", error.what());
    return 1;
  }
  return 0;
}
