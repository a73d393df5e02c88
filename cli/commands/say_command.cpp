// tractus say: a phoneme string spoken through the utterance library, which
// analyses the vowel targets and builds the score.
#include <algorithm>
#include <sstream>
#include <stdexcept>
#include <string>

#include "command_error.hpp"
#include "commands.hpp"
#include "messages.hpp"
#include "number_options.hpp"
#include "output_file.hpp"
#include "tractus/data_folder.hpp"
#include "tractus/presets.hpp"
#include "tractus/speakers.hpp"
#include "tractus/speech.hpp"
#include "tractus/text_sink.hpp"

namespace tractus::cli {

namespace {

// "AA IY,UW" and "AA" "IY" "UW" name the same phonemes.
std::string joined_text(const std::vector<std::string>& arguments) {
  std::string text;
  for (const std::string& argument : arguments) text += (text.empty() ? "" : " ") + argument;
  return text;
}

}  // namespace

utterance::SpeechSettings speech_settings(const SayOptions& options,
                                          const utterance::SpeakerModel& speaker) {
  utterance::SpeechSettings settings;
  utterance::use_speaker_voice(speaker, settings);
  settings.voice = options.voice;
  if (options.f0) settings.f0 = utterance::read_f0_contour(*options.f0);
  settings.tempo = options.tempo;
  settings.vowel_ms = options.vowel_ms;
  settings.transition_ms = options.transition_ms;
  settings.sections = options.sections;
  return settings;
}

std::vector<std::filesystem::path> speech_data_folders(const CommandContext& context) {
  std::vector<std::filesystem::path> folders = context.data_folders;
  folders.insert(folders.end(), context.shared_data_folders.begin(),
                 context.shared_data_folders.end());
  return folders;
}

CLI::App* add_say_command(CLI::App& app, SayOptions& options) {
  CLI::App* command = app.add_subcommand("say", std::string(messages::say_description));
  command
      ->add_option("text", options.text,
                   "Phonemes or preset names, separated by spaces or commas: the vowels IY IH EH "
                   "AE AA AO UH UW AH ER, the diphthongs AY AW OY EY OW, the stops P B T D K G, "
                   "the fricatives F V TH DH S Z SH ZH HH, the affricates CH JH, the "
                   "approximants W Y L R, the nasals M N NG and the pause _ (or SIL); AA1 "
                   "stressed, AA~ nasalised, AA:300 lasting 300 ms")
      ->required();
  add_sound_options(*command, options.sound, false);
  command->add_option("--score-out", options.score_out, "Also write the score as JSON");
  command->add_option("--voice", options.voice, "Voice: modal, breathy or pressed")
      ->capture_default_str();
  command->add_option("--f0", options.f0,
                      "F0 contour as MS:HZ breakpoints, e.g. 0:120,400:140,900:90 "
                      "(default: a declination)");
  command->add_option("--tempo", options.tempo, "Speaking rate; 2 is twice as fast")
      ->check(decimal_number())
      ->capture_default_str();
  command
      ->add_option("--vowel-ms", options.vowel_ms,
                   "Time per vowel without stress digit, ms (default from the phoneme table)")
      ->check(decimal_number());
  command
      ->add_option("--transition-ms", options.transition_ms,
                   "Length of the change from one vowel to the next, ms")
      ->check(decimal_number());
  command->add_option("--sections", options.sections, "Tube sections of the synthesis (1 to 40)")
      ->check(decimal_number())
      ->capture_default_str();
  command->add_flag("-v,--verbose", options.verbose, "Print the analysis traces on stderr");
  command->footer(
      "Examples:\n"
      "  tractus say \"HH AH0 L OW1\" -o hello.wav\n"
      "  tractus say \"AA P AA\" --voice breathy --f0 0:120,400:140 -o apa.wav\n"
      "  tractus say \"AA M AA N AA~\" -o nasals.wav\n"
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
  // The files the speech reads, where it reads them.
  const std::vector<std::filesystem::path> folders = speech_data_folders(context);
  std::vector<NamedFile> inputs;
  for (const auto& [what, relative_path] :
       {std::pair{"the presets file", utterance::presets_file},
        std::pair{"the phonemes file", utterance::phonemes_file},
        std::pair{"the nasal tract file", utterance::nasal_tract_file}}) {
    if (const auto path = utterance::find_data_file(folders, relative_path)) {
      inputs.push_back({what, *path});
    }
  }
  refuse_shared_files(inputs, outputs, utterance::data_files_below(folders));
  const std::string text = joined_text(options.text);
  Score score;
  StringSink trace;
  MessageLinesSink process_output;
  try {
    const utterance::SpeechSettings settings = speech_settings(options, context.speaker);
    utterance::Speaker speaker(folders);
    score = speaker.score(text, settings, trace, process_output);
  } catch (const utterance::PresetsFileError& error) {
    throw CommandError(ExitCode::bad_file, error.what());
  } catch (const utterance::PhonemesFileError& error) {
    throw CommandError(ExitCode::bad_file, error.what());
  } catch (const analysis::AnalysisError& refusal) {
    if (options.verbose) pass_on(trace.text(), context.err);
    pass_on(process_output.text(), context.err);
    throw CommandError(ExitCode::refused, messages::analysis_refused(refusal.explanation()));
  } catch (const std::invalid_argument& error) {
    throw CommandError(ExitCode::bad_option, error.what());
  }
  if (options.verbose) pass_on(trace.text(), context.err);
  pass_on(process_output.text(), context.err);
  score.description = "tractus say " + text;

  // Synthesised before anything is written, so a refusal leaves no file.
  std::vector<float> signal;
  if (!options.sound.output.empty())
    signal = synthesise_score(score, options.sound.rate_hz, context);
  if (options.score_out) write_text_output(*options.score_out, score_to_json(score));
  if (!options.sound.output.empty()) write_signal(std::move(signal), options.sound, context);
}

}  // namespace tractus::cli
