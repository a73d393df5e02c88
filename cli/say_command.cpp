// tractus say: vowel presets in turn, analysed into area functions and
// voiced by a natural glottal score.
#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "command_error.hpp"
#include "commands.hpp"
#include "messages.hpp"
#include "tractus/utterance.hpp"

namespace tractus::cli {

namespace {

// "AA IY,UW" and "AA" "IY" "UW" name the same vowels.
std::vector<std::string> vowel_names(const std::vector<std::string>& arguments) {
  std::vector<std::string> names;
  // Taken by value because the commas are replaced in place while the caller's arguments stay
  // const.
  for (std::string argument : arguments) {
    std::replace(argument.begin(), argument.end(), ',', ' ');
    std::istringstream words(argument);
    // Extraction skips runs of blanks, so "AA, IY" gives two names, while an argument of commas
    // alone gives none.
    for (std::string word; words >> word;) names.push_back(word);
  }
  return names;
}

void write_score(const Score& score, const std::string& path) {
  std::ofstream file(path, std::ios::binary);
  file << score_to_json(score);
  // Closing before the check matters: buffered text may reach the disk only now, so a full disk
  // shows up here. A failed open has also left the stream in a failed state and is reported by the
  // same check.
  file.close();
  if (!file) throw CommandError(ExitCode::write_failed, messages::cannot_write(path, ""));
}

}  // namespace

// CLI11 keeps references to the fields of `options` and fills them during parsing, so `options`
// must outlive `app`'s parse. The defaults shown in the help are read from the fields while this
// runs, so they must be set beforehand.
CLI::App* add_say_command(CLI::App& app, SayOptions& options) {
  CLI::App* command = app.add_subcommand("say", std::string(messages::say_description));
  command->add_option("vowels", options.vowels, "Preset names, separated by spaces or commas")
      ->required();
  add_sound_options(*command, options.sound, false);
  command->add_option("--score-out", options.score_out, "Also write the score as JSON");
  command->add_option("--vowel-ms", options.vowel_ms, "Time per vowel, ms")->capture_default_str();
  command
      ->add_option("--transition-ms", options.transition_ms,
                   "Length of the change from one vowel to the next, ms")
      ->capture_default_str();
  command->add_option("--sections", options.sections, "Tube sections of the synthesis (1 to 40)")
      ->capture_default_str();
  command->add_flag("-v,--verbose", options.verbose, "Print the analysis traces on stderr");
  command->footer(
      "Examples:\n"
      "  tractus say \"AA IY UW\" -o aiu.wav\n"
      "  tractus say AA IY --vowel-ms 400 -o ai.wav --rate 22050 --score-out ai.json");
  return command;
}

void run_say(const SayOptions& options, CommandContext& context) {
  // Either output alone is enough: with only --score-out the score is built and written but
  // nothing is synthesised.
  if (options.sound.output.empty() && !options.score_out) {
    throw CommandError(ExitCode::bad_option, std::string(messages::no_output));
  }
  const std::vector<std::string> names = vowel_names(options.vowels);
  // CLI11's required() only ensures that an argument is there; one such as "," still yields no
  // names.
  if (names.empty()) throw CommandError(ExitCode::bad_option, std::string(messages::no_vowels));
  const utterance::PresetTable presets = load_presets(context);
  std::vector<std::array<double, 8>> settings;
  // Every name is looked up before the first analysis, so a lookup that throws costs no analysis
  // time.
  for (const std::string& name : names) settings.push_back(find_preset(presets, name));

  analysis::Analysis analysis(context.data_folders);
  // One shape per name, in the order given and repeats included: "AA IY AA" runs three analyses
  // and yields three shapes.
  std::vector<utterance::VowelShape> shapes;
  for (const auto& p3cfg : settings) {
    const analysis::AnalysisResult result =
        run_analysis(analysis, analysis_input(AcousticOptions{}, p3cfg), options.verbose, context);
    shapes.push_back(result.area_function);
  }

  utterance::UtteranceSettings utterance_settings;
  utterance_settings.vowel_ms = options.vowel_ms;
  utterance_settings.transition_ms = options.transition_ms;
  utterance_settings.sections = options.sections;
  Score score;
  try {
    score = utterance::build_utterance_score(shapes, utterance_settings);
  } catch (const std::invalid_argument& error) {
    // Settings or shapes the builder rejects with invalid_argument are reported to the user as a
    // bad option, with the builder's own text.
    throw CommandError(ExitCode::bad_option, error.what());
  }
  score.description = "tractus say";
  // Uses the names as typed, so "aa,IY" is recorded as "tractus say aa IY".
  for (const std::string& name : names) score.description += " " + name;

  // The score goes out before synthesis starts, so its file remains even when synthesis or writing
  // the sound then throws.
  if (options.score_out) write_score(score, *options.score_out);
  if (!options.sound.output.empty()) {
    write_signal(synthesise_score(score, options.sound.rate_hz, context), options.sound, context);
  }
}

}  // namespace tractus::cli
