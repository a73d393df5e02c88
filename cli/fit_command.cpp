// tractus fit: the articulatory parameters whose formants match F1-F3.
#include <array>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "command_error.hpp"
#include "commands.hpp"
#include "messages.hpp"
#include "tractus/inversion.hpp"

namespace tractus::cli {

namespace {

// Builds the whole text before anything is printed. One row buffer serves every line; snprintf
// cuts a longer line to 127 characters, so a wider format needs a larger buffer.
std::string fit_table(const inversion::FitResult& fit) {
  std::string text = "Parameter  Value\n";
  std::array<char, 128> row{};
  for (std::size_t i = 0; i < fit.parameters.size(); ++i) {
    // Rows count from 1: the first parameter, at 0.5, is "P1" padded to ten characters, then
    // "0.5000" right-aligned.
    std::snprintf(row.data(), row.size(), "P%-9zu %8.4f\n", i + 1, fit.parameters[i]);
    text += row.data();
  }
  text += "\nFormant  Target (Hz)  Reached (Hz)  Error (%)\n";
  for (std::size_t k = 0; k < fit.targets_hz.size(); ++k) {
    // The error is kept as a fraction and shown in percent: 0.0125 prints as 1.25.
    std::snprintf(row.data(), row.size(), "F%-7zu %11.1f  %12.1f  %9.2f\n", k + 1,
                  fit.targets_hz[k], fit.reached_hz[k], 100.0 * fit.relative_error[k]);
    text += row.data();
  }
  const inversion::ShapeAssessment& shape = fit.shape;
  std::snprintf(row.data(), row.size(), "\nTract length %.2f cm, areas %.2f .. %.2f cm^2: %s\n",
                shape.length, shape.smallest_area, shape.largest_area,
                shape.plausible() ? "plausible" : "not plausible");
  text += row.data();
  std::snprintf(row.data(), row.size(), "\ncost %.6g after %d analyses\n", fit.cost,
                fit.evaluations);
  return text + row.data();
}

}  // namespace

// ordered_json keeps the keys in the order they are set here, where the plain json type would sort
// them by name. Reordering the assignments therefore changes the output.
nlohmann::ordered_json fit_json(const inversion::FitResult& fit) {
  nlohmann::ordered_json document;
  document["parameters"] = fit.parameters;
  document["targets_hz"] = fit.targets_hz;
  document["reached_hz"] = fit.reached_hz;  // NaN (no such formant) is written as null
  document["relative_error"] = fit.relative_error;
  document["shape"] = {{"length_cm", fit.shape.length},
                       {"smallest_area_cm2", fit.shape.smallest_area},
                       {"largest_area_cm2", fit.shape.largest_area},
                       {"at_area_floor", fit.shape.at_area_floor},
                       {"outlines_cross", fit.shape.outlines_cross},
                       {"plausible", fit.shape.plausible()}};
  document["cost"] = fit.cost;
  document["evaluations"] = fit.evaluations;
  return document;
}

// CLI11 keeps references to the fields of `options` and writes them while parsing, so `options`
// must live at least until the parse is over.
CLI::App* add_fit_command(CLI::App& app, FitOptions& options) {
  CLI::App* command = app.add_subcommand("fit", std::string(messages::fit_description));
  // The comma splits one argument into values, so "700,1200,2600" meets the count of three;
  // run_fit indexes three values on the strength of it.
  command->add_option("--formants", options.formants, "Target formants F1,F2,F3 in Hz")
      ->delimiter(',')
      ->expected(3)
      ->required();
  // The default shown in the help is the value `options.starts` holds at this call, so it must be
  // set before.
  command->add_option("--starts", options.starts, "Starting points of the search")
      ->check(CLI::PositiveNumber)
      ->capture_default_str();
  add_acoustic_options(*command, options.acoustics,
                       "Velopharyngeal coupling area held during the fit, cm^2");
  command->add_flag("--json", options.json, "Print the result as JSON");
  command->footer(
      "Examples:\n"
      "  tractus fit --formants 700,1200,2600\n"
      "  tractus fit --formants 300,2200,3000 --starts 16 --json");
  return command;
}

// Fits the formants and prints the result as a table or JSON. Output starts only after the fit has
// succeeded, so a refusal leaves nothing half written.
void run_fit(const FitOptions& options, CommandContext& context) {
  inversion::FitSettings settings;
  // The fit holds the switches, constants and coupling area fixed.
  const analysis::AnalysisInput fixed = analysis_input(options.acoustics, {});
  settings.tractcfg = fixed.tractcfg;
  settings.phycons = fixed.phycons;
  // The coupling area travels in entry 7 of p3cfg, counted from 0; the fit takes it as a setting
  // of its own.
  settings.nasal_coupling_area = fixed.p3cfg[7];
  settings.start_count = options.starts;
  const std::array<double, inversion::fitted_formant_count> targets{
      options.formants[0], options.formants[1], options.formants[2]};

  // Built outside the try block, so an exception from its constructor passes on without being
  // worded as a refusal of the fit.
  analysis::Analysis analysis(context.data_folders);
  inversion::FitResult fit;
  try {
    fit = inversion::fit_formants(analysis, targets, settings);
  } catch (const std::invalid_argument& refusal) {
    // Both refusals end with the same exit code; only the wording tells a refused fit from a
    // refused analysis.
    throw CommandError(ExitCode::refused, messages::fit_refused(refusal.what()));
  } catch (const analysis::AnalysisError& refusal) {
    throw CommandError(ExitCode::refused, messages::analysis_refused(refusal.what()));
  }
  if (options.json) {
    context.out << fit_json(fit).dump(2) << '\n';
  } else {
    context.out << fit_table(fit);
  }
}

}  // namespace tractus::cli
