// tractus fit --vowels: the size of a talker's tract with every vowel's
// parameters, fitted with the models of several sizes.
#include <array>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "command_error.hpp"
#include "commands.hpp"
#include "json_text.hpp"
#include "messages.hpp"
#include "tractus/copy.hpp"
#include "tractus/size_fit.hpp"
#include "vowel_file.hpp"

namespace tractus::cli {

namespace {

// Builds the report one formatted piece at a time through a fixed buffer; snprintf cuts a longer
// piece short instead of overrunning it. `models` must not be empty, `fit.model_costs` must run
// parallel to `models`, and `fit.vowels` parallel to `vowels`, since they share indices. The range
// in the heading is that of the first and last model, so it depends on their order.
std::string size_table(const inversion::SizeFitResult& fit,
                       const std::vector<inversion::SizedModel>& models,
                       const std::vector<inversion::VowelFormants>& vowels) {
  const double model_size = models[fit.nearest_model].size;
  std::array<char, 256> row{};
  std::snprintf(row.data(), row.size(),
                "Talker size %.3f (models %.2f .. %.2f; least cost with size %.2f)\n\n", fit.size,
                models.front().size, models.back().size, model_size);
  std::string text = row.data();
  text += "Model size  Cost\n";
  for (std::size_t m = 0; m < models.size(); ++m) {
    std::snprintf(row.data(), row.size(), "%10.2f  %.6g\n", models[m].size, fit.model_costs[m]);
    text += row.data();
  }
  std::snprintf(row.data(), row.size(),
                "\nWith the model of size %.2f, target / reached (Hz) and error:\n", model_size);
  text += row.data();
  text +=
      "Vowel        F1                      F2                      F3              "
      "Length (cm)  Shape\n";
  for (std::size_t v = 0; v < vowels.size(); ++v) {
    const inversion::FitResult& vowel = fit.vowels[v];
    // The name is padded to six characters; a longer one isn't cut to the column but pushes the
    // rest of its row to the right.
    std::snprintf(row.data(), row.size(), "%-6s", vowels[v].name.c_str());
    text += row.data();
    for (std::size_t k = 0; k < vowel.targets_hz.size(); ++k) {
      // The relative error is a fraction shown as a signed percentage: 0.012 is printed as +1.2 %.
      std::snprintf(row.data(), row.size(), "  %5.0f / %6.1f %+6.1f %%", vowel.targets_hz[k],
                    vowel.reached_hz[k], 100.0 * vowel.relative_error[k]);
      text += row.data();
    }
    // Plausibility is judged at the size of the least-cost model, whose shape this is, and not at
    // the fitted talker size.
    std::snprintf(row.data(), row.size(), "  %11.2f  %s\n", vowel.shape.length,
                  vowel.shape.plausible(model_size) ? "plausible" : "not plausible");
    text += row.data();
  }
  text += "\nVowel       P1       P2       P3       P4       P5       P6       P7\n";
  for (std::size_t v = 0; v < vowels.size(); ++v) {
    std::snprintf(row.data(), row.size(), "%-6s", vowels[v].name.c_str());
    text += row.data();
    for (double parameter : fit.vowels[v].parameters) {
      std::snprintf(row.data(), row.size(), " %8.4f", parameter);
      text += row.data();
    }
    text += '\n';
  }
  return text;
}

// Holds the same results as the table but at full precision, with the keys in the order they are
// inserted. It relies on the same parallel indices as `size_table`.
nlohmann::ordered_json size_json(const inversion::SizeFitResult& fit,
                                 const std::vector<inversion::SizedModel>& models,
                                 const std::vector<inversion::VowelFormants>& vowels) {
  const double model_size = models[fit.nearest_model].size;
  nlohmann::ordered_json document;
  document["size"] = fit.size;
  document["nearest_model_size"] = model_size;
  document["models"] = nlohmann::ordered_json::array();
  for (std::size_t m = 0; m < models.size(); ++m) {
    document["models"].push_back({{"size", models[m].size}, {"cost", fit.model_costs[m]}});
  }
  // This reference points into `document`, whose ordered object keeps its members in a vector.
  // Adding another key to `document` while `fitted` is in use could move them and leave it
  // dangling, so "vowels" comes last. With no vowels the value stays null.
  nlohmann::ordered_json& fitted = document["vowels"];
  for (std::size_t v = 0; v < vowels.size(); ++v) {
    const inversion::FitResult& vowel = fit.vowels[v];
    // The vowel's name is the key, so a second vowel of the same name would replace the first
    // here, while the table shows both.
    fitted[vowels[v].name] = {
        {"parameters", vowel.parameters},
        {"targets_hz", vowel.targets_hz},
        {"reached_hz", vowel.reached_hz},  // NaN (no such formant) is written as null
        {"relative_error", vowel.relative_error},
        {"length_cm", vowel.shape.length},
        {"plausible", vowel.shape.plausible(model_size)},
        {"cost", vowel.cost}};
  }
  return document;
}

}  // namespace

// Reads the vowels, finds the models and fits them, in that order; nothing goes to `context.out`
// until all three have succeeded. Each step has its own try block, so that the same kind of
// failure can get the message and exit status of its step.
void run_size_fit(const std::string& vowel_file, const inversion::FitSettings& settings, bool json,
                  CommandContext& context) {
  std::vector<inversion::VowelFormants> vowels;
  try {
    vowels = parse_vowel_file(read_text_file(vowel_file, files::FileKind::vowels));
  } catch (const FileFormatError& error) {
    throw CommandError(ExitCode::bad_file, messages::in_file(vowel_file, error.what()));
  }
  std::vector<inversion::SizedModel> models;
  try {
    models = copy::find_size_models(context.data_folders);
  } catch (const utterance::SpeakerFileError& refusal) {
    throw CommandError(ExitCode::bad_file, refusal.what());
  }
  // An empty list has to stop here, because the reports index the nearest model and the table
  // takes the first and last one. The message lists the folders searched.
  if (models.empty()) {
    std::string list;
    for (const std::filesystem::path& folder : context.data_folders) {
      if (!list.empty()) list += ", ";
      // An empty path would be invisible in the message, so it is shown as the current folder: ""
      // and "data" give "., data".
      list += folder.empty() ? std::string(".") : folder.string();
    }
    throw CommandError(ExitCode::bad_file, messages::no_size_models(list));
  }
  inversion::SizeFitResult fit;
  try {
    // An invalid argument means here that the fit refused its input, so it ends with `refused`,
    // not with `bad_option` as in `run_speech`.
    fit = inversion::fit_speaker_size(models, vowels, settings);
  } catch (const std::invalid_argument& refusal) {
    throw CommandError(ExitCode::refused, messages::fit_refused(refusal.what()));
  } catch (const analysis::AnalysisError& refusal) {
    throw CommandError(ExitCode::refused, messages::analysis_refused(refusal.explanation()));
  }
  // dump() ends without a newline, so one is added; the table brings its own.
  if (json) {
    context.out << size_json(fit, models, vowels).dump(2) << '\n';
  } else {
    context.out << size_table(fit, models, vowels);
  }
}

}  // namespace tractus::cli
