// tractus say: vowel presets in turn, analysed into area functions and
// voiced by a natural glottal score.
#include <algorithm>
#include <sstream>
#include <stdexcept>
#include <string>

#include "command_error.hpp"
#include "commands.hpp"
#include "messages.hpp"
#include "number_options.hpp"
#include "output_file.hpp"
#include "tractus/presets.hpp"
#include "tractus/utterance.hpp"

namespace tractus::cli {

namespace {

// "AA IY,UW" and "AA" "IY" "UW" name the same vowels.
std::vector<std::string> vowel_names(const std::vector<std::string>& arguments) {
  std::vector<std::string> names;
  for (std::string argument : arguments) {
    std::replace(argument.begin(), argument.end(), ',', ' ');
    std::istringstream words(argument);
    for (std::string word; words >> word;) names.push_back(word);
  }
  return names;
}

}  // namespace

CLI::App* add_say_command(CLI::App& app, SayOptions& options) {
  CLI::App* command = app.add_subcommand("say", std::string(messages::say_description));
  command->add_option("vowels", options.vowels, "Preset names, separated by spaces or commas")
      ->required();
  add_sound_options(*command, options.sound, false);
  command->add_option("--score-out", options.score_out, "Also write the score as JSON");
  command->add_option("--vowel-ms", options.vowel_ms, "Time per vowel, ms")
      ->check(decimal_number())
      ->capture_default_str();
  command
      ->add_option("--transition-ms", options.transition_ms,
                   "Length of the change from one vowel to the next, ms")
      ->check(decimal_number())
      ->capture_default_str();
  command->add_option("--sections", options.sections, "Tube sections of the synthesis (1 to 40)")
      ->check(decimal_number())
      ->capture_default_str();
  command->add_flag("-v,--verbose", options.verbose, "Print the analysis traces on stderr");
  command->footer(
      "Examples:\n"
      "  tractus say \"AA IY UW\" -o aiu.wav\n"
      "  tractus say AA IY --vowel-ms 400 -o ai.wav --rate 22050 --score-out ai.json\n"
      "  tractus say \"AA IY UW\" --speaker child -o aiu_child.wav");
  return command;
}

void run_say(const SayOptions& options, CommandContext& context) {
  if (options.sound.output.empty() && !options.score_out) {
    throw CommandError(ExitCode::bad_option, std::string(messages::no_output));
  }
  std::vector<NamedFile> outputs;
  if (!options.sound.output.empty()) outputs.push_back({"-o", options.sound.output});
  if (options.score_out) outputs.push_back({"--score-out", *options.score_out});
  std::vector<NamedFile> inputs;
  if (const auto presets =
          utterance::find_data_file(context.data_folders, utterance::presets_file)) {
    inputs.push_back({"the presets file", *presets});
  }
  refuse_shared_files(inputs, outputs);
  const std::vector<std::string> names = vowel_names(options.vowels);
  if (names.empty()) throw CommandError(ExitCode::bad_option, std::string(messages::no_vowels));
  const utterance::PresetTable presets = load_presets(context);
  std::vector<std::array<double, 8>> settings;
  for (const std::string& name : names) settings.push_back(find_preset(presets, name));

  analysis::Analysis analysis(context.data_folders);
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
  // The speaker's voice.
  utterance_settings.f0_start_hz = context.speaker.voice.f0_start_hz;
  utterance_settings.f0_end_hz = context.speaker.voice.f0_end_hz;
  utterance_settings.slow_area_cm2 = context.speaker.voice.slow_area_cm2;
  utterance_settings.pulse_area_cm2 = context.speaker.voice.pulse_area_cm2;
  Score score;
  try {
    score = utterance::build_utterance_score(shapes, utterance_settings);
  } catch (const std::invalid_argument& error) {
    throw CommandError(ExitCode::bad_option, error.what());
  }
  score.description = "tractus say";
  for (const std::string& name : names) score.description += " " + name;

  if (options.score_out) write_text_output(*options.score_out, score_to_json(score));
  if (!options.sound.output.empty()) {
    write_signal(synthesise_score(score, context), options.sound, context);
  }
}

}  // namespace tractus::cli
