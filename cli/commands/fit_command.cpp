// tractus fit: the articulatory parameters whose formants match F1-F3.
#include <algorithm>
#include <array>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "command_error.hpp"
#include "commands.hpp"
#include "messages.hpp"
#include "number_options.hpp"
#include "tractus/inversion.hpp"

namespace tractus::cli {

namespace {

// The default budget shared by the default starts.
constexpr int analyses_per_start =
    inversion::FitSettings{}.max_evaluations / inversion::FitSettings{}.start_count;
// Builds the whole report as one string, formatting each line into a fixed buffer that is reused.
// snprintf cuts a line at 127 characters rather than overrunning the buffer.
std::string fit_table(const inversion::FitResult& fit, double speaker_size) {
  std::string text = "Parameter  Value\n";
  std::array<char, 128> row{};
  for (std::size_t i = 0; i < fit.parameters.size(); ++i) {
    // The temporary std::string gives %s a terminated string and lives until the call ends. Rows
    // count from P1 while the core's parameter index counts from 0.
    std::snprintf(row.data(), row.size(), "P%zu %-16s %8.4f\n", i + 1,
                  std::string(inversion::parameter_name(static_cast<int>(i))).c_str(),
                  fit.parameters[i]);
    text += row.data();
  }
  text += "\nFormant  Target (Hz)  Reached (Hz)  Error (%)\n";
  for (std::size_t k = 0; k < fit.targets_hz.size(); ++k) {
    // The error is stored as a fraction, so 0.0123 is printed as 1.23 percent.
    std::snprintf(row.data(), row.size(), "F%-7zu %11.1f  %12.1f  %9.2f\n", k + 1,
                  fit.targets_hz[k], fit.reached_hz[k], 100.0 * fit.relative_error[k]);
    text += row.data();
  }
  const inversion::ShapeAssessment& shape = fit.shape;
  // The verdict depends on the speaker's size, so the size passed in must be the one the fit was
  // run with.
  std::snprintf(row.data(), row.size(), "\nTract length %.2f cm, areas %.2f .. %.2f cm^2: %s\n",
                shape.length, shape.smallest_area, shape.largest_area,
                shape.plausible(speaker_size) ? "plausible" : "not plausible");
  text += row.data();
  std::snprintf(row.data(), row.size(), "\ncost %.6g after %d analyses\n", fit.cost,
                fit.evaluations);
  return text + row.data();
}

}  // namespace

// The ordered document prints its keys in the order they are assigned here, so moving an
// assignment changes the output.
nlohmann::ordered_json fit_json(const inversion::FitResult& fit, double speaker_size) {
  nlohmann::ordered_json document;
  document["parameters"] = fit.parameters;
  document["parameter_names"] = parameter_names_json();
  document["targets_hz"] = fit.targets_hz;
  document["reached_hz"] = fit.reached_hz;  // NaN (no such formant) is written as null
  document["relative_error"] = fit.relative_error;
  document["shape"] = {{"length_cm", fit.shape.length},
                       {"smallest_area_cm2", fit.shape.smallest_area},
                       {"largest_area_cm2", fit.shape.largest_area},
                       {"at_area_floor", fit.shape.at_area_floor},
                       {"outlines_cross", fit.shape.outlines_cross},
                       {"plausible", fit.shape.plausible(speaker_size)}};
  document["cost"] = fit.cost;
  document["evaluations"] = fit.evaluations;
  document["warnings"] = inversion::fit_warnings(fit);
  return document;
}

// The parser writes into `options` by reference, so that object must outlive parsing.
CLI::App* add_fit_command(CLI::App& app, FitOptions& options) {
  CLI::App* command = app.add_subcommand("fit", std::string(messages::fit_description));
  // The comma delimiter splits 700,1200,2600 into three values. The decimal check then sees each
  // one alone, and a list of any other length is refused.
  auto* formants =
      command->add_option("--formants", options.formants, "Target formants F1,F2,F3 in Hz")
          ->delimiter(',')
          ->expected(3)
          ->check(decimal_number());
  auto* vowels = command
                     ->add_option("--vowels", options.vowels,
                                  "A file of one talker's vowels (JSON name: [F1, F2, F3], or CSV "
                                  "name,F1,F2,F3): fit the talker's size with every vowel")
                     ->excludes(formants);
  // With the exclusions here and on --vowels, the parser accepts no two of the three target
  // sources together.
  add_track_options(*command, options)->excludes(formants)->excludes(vowels);
  command
      ->add_option("--starts", options.starts,
                   "Starting points of the search; each adds " +
                       std::to_string(analyses_per_start) + " analyses to the budget beyond " +
                       std::to_string(inversion::FitSettings{}.start_count))
      ->check(whole_number_between(1, inversion::most_fit_starts, "the start count"))
      ->capture_default_str();
  add_acoustic_options(*command, options.acoustics,
                       "Velopharyngeal coupling area held during the fit, cm^2");
  command->add_flag("--json", options.json, "Print the result as JSON");
  command->footer(
      "Examples:\n"
      "  tractus fit --formants 700,1200,2600\n"
      "  tractus fit --formants 300,2200,3000 --starts 16 --json\n"
      "  tractus fit --formants 437,2761,3372 --speaker female\n"
      "  tractus fit --vowels data/speakers/female/data/vowel_targets.json\n"
      "  tractus fit --track formants.txt --score-out track.json > parameters.csv");
  return command;
}

// Translates the command line into the core's settings. Anything not assigned here keeps the
// default of FitSettings.
inversion::FitSettings fit_settings(const FitOptions& options, const CommandContext& context) {
  inversion::FitSettings settings;
  // The fit holds the switches, constants and coupling area fixed.
  const analysis::AnalysisInput fixed = analysis_input(options.acoustics, {});
  // The acoustic options pass through the same conversion as an analysis, and the fixed parts are
  // then copied out of its result.
  settings.tractcfg = fixed.tractcfg;
  settings.phycons = fixed.phycons;
  // The coupling area is taken from index 7 of p3cfg, so this line depends on the layout that
  // analysis_input fills.
  settings.nasal_coupling_area = fixed.p3cfg[7];
  settings.start_count = options.starts;
  settings.speaker_size = context.speaker.size;
  // More starts get more analyses, so that each start searches as far as
  // with the default count, and more starts never fit worse.
  settings.max_evaluations =
      std::max(settings.max_evaluations, analyses_per_start * options.starts);
  // The budget is never below the default: if the defaults were 4 starts and 2000 analyses, 8
  // starts would get 4000, while 2 starts would keep 2000.
  return settings;
}

// The names follow the index order of the parameters, so entry j names value j of the "parameters"
// array in the same document.
nlohmann::ordered_json parameter_names_json() {
  nlohmann::ordered_json names = nlohmann::ordered_json::array();
  for (int j = 0; j < inversion::fitted_parameter_count; ++j) {
    names.push_back(std::string(inversion::parameter_name(j)));
  }
  return names;
}

// `place` is put directly before the warning, so a caller that passes one must include its own
// separator; an empty one leaves just the prefix.
void warn(const std::vector<std::string>& warnings, std::string_view place, std::ostream& err) {
  for (const std::string& warning : warnings)
    err << "tractus fit: warning: " << place << warning << '\n';
}

// Chooses one of three fits. A track or a vowels file is handed to its own function, and only
// plain formant targets are fitted and printed here.
void run_fit(const FitOptions& options, CommandContext& context) {
  if (options.track) {
    run_fit_track(options, context);
    return;
  }
  if (options.vowels) {
    run_size_fit(*options.vowels, fit_settings(options, context), options.json, context);
    return;
  }
  // This check protects the indexing below: the parser lets through either no formants or exactly
  // three.
  if (options.formants.empty()) {
    throw CommandError(ExitCode::bad_option, std::string(messages::fit_needs_targets));
  }
  const inversion::FitSettings settings = fit_settings(options, context);
  const std::array<double, inversion::fitted_formant_count> targets{
      options.formants[0], options.formants[1], options.formants[2]};

  inversion::FitResult fit;
  // Both kinds of refusal end in the same exit status but take their text from different members.
  // Exceptions of other types pass through to the caller.
  try {
    fit = inversion::fit_formants(context.data_folders, targets, settings);
  } catch (const std::invalid_argument& refusal) {
    throw CommandError(ExitCode::refused, messages::fit_refused(refusal.what()));
  } catch (const analysis::AnalysisError& refusal) {
    throw CommandError(ExitCode::refused, messages::analysis_refused(refusal.explanation()));
  }
  // Warnings go to the error stream, so the standard output holds nothing but the JSON document or
  // the table.
  warn(inversion::fit_warnings(fit), "", context.err);
  if (options.json) {
    // An indent of 2 spreads the document over several lines.
    context.out << fit_json(fit, settings.speaker_size).dump(2) << '\n';
  } else {
    context.out << fit_table(fit, settings.speaker_size);
  }
}

}  // namespace tractus::cli
