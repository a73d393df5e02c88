// Fits the vowel presets of the articulatory model with the library's
// inversion: for every vowel of a target table, the seven parameters whose
// first three formants come closest to the targets while the tract keeps a
// plausible shape, pulled toward a sketch of the vowel. Also prints what each
// parameter does on its own, and checks a preset file.
//
//   fit_presets ROOT [--size SIZE] sweep                  F1-F3, length and area
//                                                         range per parameter
//   fit_presets ROOT [--size SIZE] check PRESETS TARGETS  the formants and shape
//                                                         of every preset
//   fit_presets ROOT [--size SIZE] fit TARGETS SKETCHES   the preset file on standard
//                                                         output, the fitted vowels
//                                                         on standard error
//
// ROOT is the folder that holds data/specdata/trelm_spec.dat and
// data/area/Nt.are. SIZE is the speaker's tract length relative to the adult
// male's (default 1), to which the plausible shape is scaled.
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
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
using tractus::inversion::Parameters;
using tractus::inversion::ShapeAssessment;
using Formants = std::array<double, 3>;

// The pull toward the sketch of the vowel (the articulation a phonetician
// would draw) only decides between articulations that reach the formants
// about equally well. The tongue tip and the larynx are pulled twice as
// hard, so the fit reaches for them last.
constexpr double sketch_pull = 0.002;
constexpr Parameters sketch_pull_weights = {1, 1, 1, 2, 1, 1, 2};
// The formant scan steps in frequency, so a fit could end on the edge of a
// step and hold its formants only by luck. Judging every point with its
// neighbours this far away keeps a preset inside a step under the rounding
// to two decimals and small nudges.
constexpr double robustness_margin = 0.03;
constexpr int start_count = 12;
// How far each parameter of a preset is nudged either way to check that it
// keeps its vowel.
constexpr double nudge = 0.02;

struct Tract {
  Formants formants{NAN, NAN, NAN};
  ShapeAssessment shape;
};

class TractEvaluator {
 public:
  TractEvaluator(const std::string& root, double speaker_size)
      : analysis_({std::filesystem::path(root)}) {
    settings_.speaker_size = speaker_size;
  }

  [[nodiscard]] double speaker_size() const { return settings_.speaker_size; }

  Tract evaluate(const Parameters& parameters) {
    AnalysisInput input;
    input.tractcfg = settings_.tractcfg;
    input.phycons = settings_.phycons;
    std::copy(parameters.begin(), parameters.end(), input.p3cfg.begin());
    const AnalysisResult result = analysis_.analyse(input, console_, process_output_);
    ++evaluations_;
    Tract tract;
    for (std::size_t k = 0; k < 3 && k < result.formant_freqs.size(); ++k) {
      tract.formants[k] = result.formant_freqs[k];
    }
    tract.shape = tractus::inversion::assess_shape(result);
    return tract;
  }

  tractus::inversion::FitResult fit(const Formants& targets, const Parameters& sketch) {
    tractus::inversion::FitSettings settings = settings_;
    settings.prior = sketch;
    settings.prior_weights = sketch_pull_weights;
    settings.plausibility_weight = sketch_pull;
    settings.robustness_margin = robustness_margin;
    settings.start_count = start_count;
    settings.max_evaluations = 20000;
    tractus::inversion::FitResult result =
        tractus::inversion::fit_formants(analysis_.data_folders(), targets, settings);
    evaluations_ += result.evaluations;
    return result;
  }

  [[nodiscard]] long evaluations() const { return evaluations_; }

 private:
  Analysis analysis_;
  tractus::inversion::FitSettings settings_;  // the default switches and constants
  tractus::NullSink console_;
  tractus::NullSink process_output_;
  long evaluations_ = 0;
};

// The presets are written with two decimals.
Parameters rounded(const Parameters& parameters) {
  Parameters result{};
  for (std::size_t k = 0; k < parameters.size(); ++k) {
    result[k] = std::round(parameters[k] * 100.0) / 100.0;
    if (result[k] == 0.0) result[k] = 0.0;  // no "-0.00"
  }
  return result;
}

double relative_error(double reached, double target) { return reached / target - 1.0; }

// The largest relative error of each formant over the preset and its
// parameters nudged either way, one at a time.
Formants worst_nudged_error(TractEvaluator& evaluator, const Parameters& parameters,
                            const Formants& targets) {
  Formants worst{};
  for (std::size_t k = 0; k < parameters.size(); ++k) {
    for (double change : {-nudge, nudge}) {
      Parameters nudged = parameters;
      nudged[k] += change;
      const Tract tract = evaluator.evaluate(nudged);
      for (std::size_t i = 0; i < 3; ++i) {
        const double error = std::abs(relative_error(tract.formants[i], targets[i]));
        worst[i] = std::isnan(error) ? INFINITY : std::max(worst[i], error);
      }
    }
  }
  return worst;
}

void print_tract(std::FILE* out, const std::string& name, const Parameters& parameters,
                 const Tract& tract, double speaker_size, const Formants* targets,
                 const Formants* worst) {
  std::fprintf(out, "%-8s", name.c_str());
  for (double parameter : parameters) {
    std::fprintf(out, " %5.2f", parameter);
  }
  const ShapeAssessment& shape = tract.shape;
  std::fprintf(out, " | L %5.2f A %5.2f..%5.2f%s%s%s |", shape.length, shape.smallest_area,
               shape.largest_area, shape.at_area_floor ? " CLOSED" : "",
               shape.outlines_cross ? " CROSS" : "",
               shape.plausible(speaker_size) ? "" : " IMPLAUSIBLE");
  for (std::size_t k = 0; k < 3; ++k) {
    std::fprintf(out, " %5.0f", tract.formants[k]);
    if (targets != nullptr) {
      std::fprintf(out, " (%+5.1f%%)", 100.0 * relative_error(tract.formants[k], (*targets)[k]));
    }
  }
  if (worst != nullptr) {
    std::fprintf(out, " | nudged %4.1f%% %4.1f%% %4.1f%%", 100.0 * (*worst)[0], 100.0 * (*worst)[1],
                 100.0 * (*worst)[2]);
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

Formants target_formants(const nlohmann::ordered_json& target) {
  Formants formants{};
  for (std::size_t k = 0; k < 3; ++k) {
    formants[k] = target.at(k).get<double>();
  }
  return formants;
}

void sweep(TractEvaluator& evaluator) {
  for (int parameter = 0; parameter < 7; ++parameter) {
    for (double value : {-3.0, -2.0, 0.0, 2.0, 3.0}) {
      Parameters parameters{};
      parameters[parameter] = value;
      char label[8];
      std::snprintf(label, sizeof label, "p%d", parameter + 1);
      print_tract(stdout, label, parameters, evaluator.evaluate(parameters),
                  evaluator.speaker_size(), nullptr, nullptr);
    }
  }
}

void check(TractEvaluator& evaluator, const nlohmann::ordered_json& presets,
           const nlohmann::ordered_json& targets) {
  for (const auto& [name, preset] : presets.items()) {
    const Parameters parameters = preset_parameters(preset);
    // The neutral tract is checked against the formants of a uniform tube,
    // which rise as the tube gets shorter.
    const double size = evaluator.speaker_size();
    const Formants target = targets.contains(name) ? target_formants(targets[name])
                                                   : Formants{500 / size, 1500 / size, 2500 / size};
    const Formants worst = worst_nudged_error(evaluator, parameters, target);
    print_tract(stdout, name, parameters, evaluator.evaluate(parameters), evaluator.speaker_size(),
                &target, &worst);
  }
}

void fit(TractEvaluator& evaluator, const nlohmann::ordered_json& targets,
         const nlohmann::ordered_json& sketches) {
  std::vector<std::pair<std::string, Parameters>> fitted = {{"neutral", Parameters{}}};
  for (const auto& [name, target_json] : targets.items()) {
    const Formants target = target_formants(target_json);
    const Parameters best =
        rounded(evaluator.fit(target, preset_parameters(sketches.at(name))).parameters);
    const Formants worst = worst_nudged_error(evaluator, best, target);
    print_tract(stderr, name, best, evaluator.evaluate(best), evaluator.speaker_size(), &target,
                &worst);
    fitted.emplace_back(name, best);
  }
  // The preset file: one preset a line, the seven parameters and a nasal
  // coupling area of 0.
  std::printf("{\n");
  for (std::size_t i = 0; i < fitted.size(); ++i) {
    std::printf("  \"%s\": [", fitted[i].first.c_str());
    for (double parameter : fitted[i].second) {
      std::printf("%.2f, ", parameter);
    }
    std::printf("0]%s\n", i + 1 < fitted.size() ? "," : "");
  }
  std::printf("}\n");
}

}  // namespace

int main(int argc, char** argv) {
  constexpr const char* usage =
      "usage: fit_presets ROOT [--size SIZE] sweep | check PRESETS TARGETS | fit TARGETS "
      "SKETCHES\n";
  std::vector<std::string> arguments(argv + 1, argv + argc);
  double speaker_size = 1.0;
  if (arguments.size() >= 3 && arguments[1] == "--size") {
    char* end = nullptr;
    speaker_size = std::strtod(arguments[2].c_str(), &end);
    if (end == arguments[2].c_str() || *end != '\0' || !(speaker_size > 0.0)) {
      std::fputs(usage, stderr);
      return 2;
    }
    arguments.erase(arguments.begin() + 1, arguments.begin() + 3);
  }
  const std::string mode = arguments.size() >= 2 ? arguments[1] : "";
  const bool known = (mode == "sweep" && arguments.size() == 2) ||
                     (mode == "check" && arguments.size() == 4) ||
                     (mode == "fit" && arguments.size() == 4);
  if (!known) {
    std::fputs(usage, stderr);
    return 2;
  }
  try {
    TractEvaluator evaluator(arguments[0], speaker_size);
    if (mode == "sweep") {
      sweep(evaluator);
    } else if (mode == "check") {
      check(evaluator, read_json(arguments[2]), read_json(arguments[3]));
    } else {
      fit(evaluator, read_json(arguments[2]), read_json(arguments[3]));
    }
    std::fprintf(stderr, "%ld analyses\n", evaluator.evaluations());
  } catch (const std::exception& error) {
    // A missing or malformed file: the analysis and the JSON reader say which.
    std::fprintf(stderr, "fit_presets: %s\n", error.what());
    return 1;
  }
  return 0;
}
