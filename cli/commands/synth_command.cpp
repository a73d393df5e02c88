// tractus synth: a score file into a WAV file.
#include <array>
#include <string>
#include <vector>

#include "command_error.hpp"
#include "commands.hpp"
#include "json_text.hpp"
#include "messages.hpp"
#include "output_file.hpp"
#include "tractus/data_folder.hpp"
#include "tractus/presets.hpp"

namespace tractus::cli {

CLI::App* add_synth_command(CLI::App& app, SynthOptions& options) {
  CLI::App* command = app.add_subcommand("synth", std::string(messages::synth_description));
  command->add_option("score", options.score, "The score, a JSON file (see docs/score_format.md)")
      ->required();
  add_sound_options(*command, options.sound, true);
  command->footer(
      "Examples:\n"
      "  tractus synth examples/scores/steady_vowel.json -o vowel.wav\n"
      "  tractus synth examples/scores/diphthong.json -o ai.wav --rate 44100 --format float");
  return command;
}

void run_synth(const SynthOptions& options, CommandContext& context) {
  const std::vector<std::filesystem::path> folders = speech_data_folders(context);
  std::vector<NamedFile> inputs{NamedFile{"the score", options.score}};
  if (const auto nose = utterance::find_data_file(folders, utterance::nasal_tract_file)) {
    inputs.push_back({"the nasal tract file", *nose});
  }
  const std::array<NamedFile, 1> sound_file{NamedFile{"-o", options.sound.output}};
  refuse_shared_files(inputs, sound_file, utterance::data_files_below(folders));
  Score score;
  try {
    score = parse_score(read_text_file(options.score, files::FileKind::score));
  } catch (const FileFormatError& error) {
    throw CommandError(ExitCode::bad_file, messages::in_file(options.score, error.what()));
  }
  if (score.TAg0.empty() && score.TAgP.empty()) {
    throw CommandError(ExitCode::bad_file,
                       messages::in_file(options.score, messages::no_glottal_track));
  }
  write_signal(synthesise_score(score, options.sound.rate_hz, context), options.sound, context);
}

}  // namespace tractus::cli
