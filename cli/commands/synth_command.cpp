// tractus synth: a score file into a WAV file.
#include <array>
#include <string>
#include <vector>

#include "command_error.hpp"
#include "commands.hpp"
#include "messages.hpp"
#include "output_file.hpp"
#include "progress_bar.hpp"
#include "tractus/data_folder.hpp"
#include "tractus/presets.hpp"
#include "tractus/score_file.hpp"
#include "tractus/speech_session.hpp"

namespace tractus::cli {

// Declares the subcommand only; `run_synth` does the work later from the filled `options`, which
// must therefore outlive the parsing.
CLI::App* add_synth_command(CLI::App& app, SynthOptions& options) {
  CLI::App* command = app.add_subcommand("synth", std::string(messages::synth_description));
  command->add_option("score", options.score, "The score, a JSON file (see docs/score_format.md)")
      ->required();
  // -o is required because the sound is the only thing this command writes.
  add_sound_options(*command, options.sound, true);
  command->footer(
      "Examples:\n"
      "  tractus synth examples/scores/steady_vowel.json -o vowel.wav\n"
      "  tractus synth examples/scores/diphthong.json -o ai.wav --rate 44100 --format float\n"
      "  tractus say \"AA M AA\" --speaker child --score-out ama.json\n"
      "  tractus synth ama.json --speaker child -o ama.wav");
  return command;
}

void run_synth(const SynthOptions& options, CommandContext& context) {
  // A score holds all that makes its speaker but the nose, which is that of
  // --speaker (the male's by default).
  utterance::SpeechSession session(context.shared_data_folders);
  const std::string& speaker = context.speaker_name;
  const std::vector<std::filesystem::path> folders = session.data_folders(speaker);
  std::vector<NamedFile> inputs{NamedFile{"the score", options.score}};
  // The nasal tract file is an input as well as the score, so it joins the check below; if none is
  // found, the score stands alone there.
  if (const auto nose = utterance::find_data_file(folders, utterance::nasal_tract_file)) {
    inputs.push_back({"the nasal tract file", *nose});
  }
  const std::array<NamedFile, 1> sound_file{NamedFile{"-o", options.sound.output}};
  // The check of -o against the inputs and data files comes before the score is loaded, so a
  // refusal costs no synthesis and leaves nothing written.
  refuse_shared_files(inputs, sound_file, utterance::data_files_below(folders));
  std::vector<float> signal;
  run_speech([&] {
    // The bar is local to this work: it outlives the callback that refers to it, and is destroyed
    // before `write_signal` prints its warnings or its closing line.
    ProgressBar bar(context.err, context.err_is_terminal);
    const Score score = utterance::load_score(options.score);
    // `run_speech` would also catch this error, but without the score's path; it is caught here so
    // that the message can name the file.
    try {
      utterance::check_voiced(score);
    } catch (const utterance::ScoreFormatError& error) {
      throw CommandError(ExitCode::bad_file, messages::in_file(options.score, error.what()));
    }
    signal = session.synthesise(score, options.sound.rate_hz, speaker, progress_to(bar));
  });
  // With --raw the && stops early, so the signal isn't scaled and never counts as silent.
  // Otherwise the call scales `signal` in place, and a false result is passed on as silence.
  const bool silent = !options.sound.raw && !utterance::scale_to_output_peak(signal);
  write_signal(signal, silent, options.sound, context);
}

}  // namespace tractus::cli
