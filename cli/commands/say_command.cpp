// tractus say: a phoneme string or English text spoken by the core's
// speech session, which checks the options, reads the text, builds the
// score and its labels and synthesises it.
#include <algorithm>
#include <array>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "command_error.hpp"
#include "commands.hpp"
#include "messages.hpp"
#include "number_options.hpp"
#include "output_file.hpp"
#include "progress_bar.hpp"
#include "tractus/data_folder.hpp"
#include "tractus/presets.hpp"
#include "tractus/speech_labels.hpp"
#include "tractus/speech_session.hpp"
#include "tractus/text.hpp"
#include "tractus/text_sink.hpp"
#include "tractus/textgrid.hpp"

namespace tractus::cli {

namespace {

// "AA IY,UW" and "AA" "IY" "UW" name the same phonemes.
std::string joined_text(const std::vector<std::string>& arguments) {
  // The separator goes in only once there is some text, so the result does not start with an added
  // space.
  std::string text;
  for (const std::string& argument : arguments) text += (text.empty() ? "" : " ") + argument;
  return text;
}

// A limit of the core as the help shows it: 0.25, 10000.
std::string number_text(double value) {
  // %g drops trailing zeros and keeps six significant digits, which suits short limits but would
  // round longer ones.
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%g", value);
  return text.data();
}

// Used in the help texts below, so the ranges shown come from the core's own constants and follow
// them when they change.
std::string range_text(double lowest, double highest) {
  return number_text(lowest) + " to " + number_text(highest);
}

}  // namespace

// Turns the parsed options into the request that the speech session takes. It refuses
// contradictory or missing phonemes itself and reads the F0 contour; the remaining values are
// copied as they are.
utterance::SayRequest say_request(const SayOptions& options, const CommandContext& context) {
  utterance::SayRequest request;
  // The parser already excludes this pair; the check also covers options that were filled in some
  // other way.
  if (options.phonemes_option && !options.phonemes.empty()) {
    throw CommandError(ExitCode::bad_option, std::string(messages::phonemes_twice));
  }
  // A text takes precedence: the phonemes are then neither read nor required, and the request's
  // phonemes stay at their default.
  if (options.text) {
    request.text = *options.text;
  } else {
    // The option wins over the positional words. Only the absence of both is refused below, so an
    // empty string given to --phonemes goes on into the request.
    request.phonemes = options.phonemes_option.value_or(joined_text(options.phonemes));
    if (!options.phonemes_option && options.phonemes.empty()) {
      throw CommandError(ExitCode::bad_option, std::string(messages::no_phonemes));
    }
  }
  request.speaker = context.speaker_name;
  request.voice = options.voice;
  if (options.f0) {
    // Parsing the contour can fail, so it runs inside run_speech, which reports the core's errors
    // as the tool's own.
    run_speech([&] { request.f0 = utterance::read_f0_contour(*options.f0); });
  }
  request.tempo = options.tempo;
  request.rate_hz = options.sound.rate_hz;
  request.sections = options.sections;
  request.vowel_ms = options.vowel_ms;
  request.transition_ms = options.transition_ms;
  request.raw = options.sound.raw;
  return request;
}

// Registers the command with its options bound to `options`, which must outlive parsing. Limits
// and defaults are taken from the core's constants, so help and checks agree with it.
CLI::App* add_say_command(CLI::App& app, SayOptions& options) {
  CLI::App* command = app.add_subcommand("say", std::string(messages::say_description));
  const std::string phonemes_help =
      "Phonemes or preset names, separated by spaces or commas: the vowels IY IH EH AE AA AO UH "
      "UW AH ER, the diphthongs AY AW OY EY OW, the stops P B T D K G, the fricatives F V TH DH "
      "S Z SH ZH HH, the affricates CH JH, the approximants W Y L R, the nasals M N NG and the "
      "pause _ (or SIL); AA1 stressed, AA~ nasalised, AA:300 lasting 300 ms";
  auto* words = command->add_option("phonemes", options.phonemes, phonemes_help);
  auto* phonemes_option =
      command->add_option("--phonemes", options.phonemes_option, "The same phonemes as one option")
          ->excludes(words);
  // Together with the exclusion on --phonemes, this leaves the positional words, --phonemes and
  // --text mutually exclusive.
  command
      ->add_option("--text", options.text,
                   "English text instead of phonemes (UTF-8, at most " +
                       std::to_string(utterance::max_text_bytes) +
                       " bytes): words, numbers and punctuation, spoken with their stress and "
                       "intonation")
      ->excludes(words)
      ->excludes(phonemes_option);
  // The rate for speech is set before the sound options are registered, so it is already in place
  // as their starting value and a --rate from the user replaces it.
  options.sound.rate_hz = utterance::say_rate_hz;
  add_sound_options(*command, options.sound, false);
  command->add_option("--score-out", options.score_out, "Also write the score as JSON");
  command->add_option("--textgrid", options.textgrid,
                      "Also write the words, phones and stop releases as a Praat TextGrid");
  command->add_option("--labels", options.labels,
                      "Also write the segments (phone, start, end, release, word) as a "
                      "tab-separated table, times in ms");
  command->add_flag("--print-phonemes", options.print_phonemes,
                    "Print the phonemes to be spoken with their durations and, for a text or "
                    "--f0, the F0 contour, as --phonemes and --f0 take them; with no other "
                    "output, nothing is synthesised");
  command->add_option("--voice", options.voice, "Voice: modal, breathy, pressed or whisper")
      ->capture_default_str();
  command->add_option("--f0", options.f0,
                      "F0 contour as MS:HZ breakpoints, e.g. 0:120,400:140,900:90, F0 " +
                          range_text(utterance::lowest_f0_hz, utterance::highest_f0_hz) +
                          " Hz (default: the speaker's declination)");
  command
      ->add_option("--tempo", options.tempo,
                   "Speaking rate, " +
                       range_text(utterance::slowest_tempo, utterance::fastest_tempo) +
                       "; 2 is twice as fast")
      ->check(within_limit(utterance::tempo_problem))
      ->capture_default_str();
  command
      ->add_option("--vowel-ms", options.vowel_ms,
                   "Time per vowel without stress digit, " +
                       range_text(utterance::shortest_vowel_ms, utterance::longest_vowel_ms) +
                       " ms (default from the phoneme table; phonemes only, a text's prosody "
                       "times its vowels)")
      ->check(within_limit(utterance::vowel_ms_problem));
  // Only the form of the number is checked here. The upper limit depends on the time per vowel,
  // which another option may set, so it cannot be judged from this value alone.
  command
      ->add_option("--transition-ms", options.transition_ms,
                   "Length of the change from one vowel to the next, at least " +
                       number_text(utterance::shortest_transition_ms) +
                       " ms and at most half the time per vowel")
      ->check(decimal_number());
  command
      ->add_option(
          "--sections", options.sections,
          "Tube sections of the synthesis, 1 to " + std::to_string(synthesis::max_sections))
      ->check(within_limit(utterance::sections_problem))
      ->capture_default_str();
  command->add_flag("-v,--verbose", options.verbose, "Print the analysis traces on stderr");
  command->footer(
      "Examples:\n"
      "  tractus say \"HH AH0 L OW1\" -o hello.wav\n"
      "  tractus say \"AA P AA\" --voice breathy --f0 0:120,400:140 -o apa.wav\n"
      "  tractus say \"AA M AA N AA~\" -o nasals.wav\n"
      "  tractus say AA IY --vowel-ms 400 -o ai.wav --rate 22050 --score-out ai.json\n"
      "  tractus say --phonemes \"AA IY UW\" --speaker child -o aiu_child.wav\n"
      "  tractus say --text \"Hello, world.\" -o hw.wav --textgrid hw.TextGrid\n"
      "  tractus say --text \"Is it here?\" --speaker female --print-phonemes");
  return command;
}

// Runs in a fixed order: check the options, compare the files, build the labelled score, print
// phonemes, synthesise, and only then write files. A step that can refuse the request should stay
// ahead of the first write.
void run_say(const SayOptions& options, CommandContext& context) {
  const bool writes_labels = options.textgrid || options.labels;
  // Printing the phonemes counts as an output, so --print-phonemes alone is enough to run.
  if (options.sound.output.empty() && !options.score_out && !writes_labels &&
      !options.print_phonemes) {
    throw CommandError(ExitCode::bad_option, std::string(messages::no_output));
  }
  utterance::SayRequest request = say_request(options, context);
  utterance::SpeechSession session(context.shared_data_folders);
  // Each output is paired with the option that named it, so a message about a file can say where
  // it came from.
  std::vector<NamedFile> outputs;
  if (!options.sound.output.empty()) outputs.push_back({"-o", options.sound.output});
  if (options.score_out) outputs.push_back({"--score-out", *options.score_out});
  if (options.textgrid) outputs.push_back({"--textgrid", *options.textgrid});
  if (options.labels) outputs.push_back({"--labels", *options.labels});
  // The files the speech reads, where it reads them.
  const std::vector<std::filesystem::path> folders = session.data_folders(request.speaker);
  std::vector<NamedFile> inputs;
  // A file that is not found in the folders is left out here without an error; this list serves
  // only the comparison with the outputs.
  for (const auto& [what, relative_path] :
       {std::pair{"the presets file", utterance::presets_file},
        std::pair{"the phonemes file", utterance::phonemes_file},
        std::pair{"the nasal tract file", utterance::nasal_tract_file},
        std::pair{"the pronouncing dictionary", utterance::dictionary_file},
        std::pair{"the letter-to-sound rules", utterance::letter_to_sound_file},
        std::pair{"the prosody file", utterance::prosody_file}}) {
    if (const auto path = utterance::find_data_file(folders, relative_path)) {
      inputs.push_back({what, *path});
    }
  }
  // This comes before the score is built, so a clash of files is reported before any of that work
  // is done.
  refuse_shared_files(inputs, outputs, utterance::data_files_below(folders));

  // Both sinks collect text while the score is built and are passed on afterwards, on success and
  // on an analysis refusal alike.
  StringSink trace;
  MessageLinesSink process_output;
  utterance::LabelledScore labelled;
  run_speech([&] {
    // The inner handler passes on what was collected before the refusal, then rethrows so that
    // run_speech can translate it. Without it, the output that may explain the refusal would be
    // lost.
    try {
      labelled = session.labelled_score(request, trace, process_output);
    } catch (const analysis::AnalysisError&) {
      if (options.verbose) pass_on(trace.text(), context.err);
      pass_on(process_output.text(), context.err);
      throw;
    }
  });
  // On success the trace is still shown only with --verbose, while the process output is always
  // passed on.
  if (options.verbose) pass_on(trace.text(), context.err);
  pass_on(process_output.text(), context.err);
  // A reference, so the description set next becomes part of the same score that is synthesised
  // and written to --score-out.
  Score& score = labelled.score;
  // The parentheses are needed: without them the prefix would be joined to the condition and not
  // to the chosen text.
  score.description =
      "tractus say " + (request.text ? "--text " + *request.text : request.phonemes);
  if (options.print_phonemes) {
    context.out << labelled.phonemes << '\n';
    // The contour gets a line of its own, and no line at all when it is empty.
    if (!labelled.f0.empty()) context.out << utterance::write_f0_contour(labelled.f0) << '\n';
  }

  // Synthesised before anything is written, so a refusal leaves no file.
  std::vector<float> signal;
  bool silent = false;
  if (!options.sound.output.empty()) {
    // The bar lives only in this block. Its destructor ends the drawn line before the later
    // messages, and also when a refusal leaves the block by an exception.
    ProgressBar bar(context.err, context.err_is_terminal);
    run_speech([&] {
      signal = session.synthesise(score, options.sound.rate_hz, request.speaker, progress_to(bar));
    });
    // A raw signal keeps its level and is never marked silent here; otherwise a failed scaling
    // sets the mark, which write_signal receives.
    if (!request.raw) silent = !utterance::scale_to_output_peak(signal);
  }
  if (options.score_out) write_text_output(*options.score_out, utterance::write_score(score));
  // Segments outside any word are not counted: word numbers 0, 1, 1, 2, 0 give three phones.
  const std::size_t phone_count = static_cast<std::size_t>(
      std::count_if(labelled.labels.segments.begin(), labelled.labels.segments.end(),
                    [](const utterance::SpeechSegment& s) { return s.word_number > 0; }));
  // Shared by the TextGrid and the table, so both report the same counts. --quiet drops the
  // message but not the file.
  const auto write_labels = [&](const std::string& path, const std::string& text) {
    write_text_output(path, text);
    if (!options.sound.quiet) {
      context.out << messages::wrote_labels(path, labelled.labels.words.size(), phone_count)
                  << '\n';
    }
  };
  if (options.textgrid) {
    write_labels(*options.textgrid,
                 utterance::write_textgrid(utterance::speech_textgrid(labelled.labels)));
  }
  if (options.labels) write_labels(*options.labels, utterance::write_label_table(labelled.labels));
  // The score gets a message only when no sound is written; with both, the reporting is left to
  // write_signal.
  if (!options.sound.output.empty()) {
    write_signal(signal, silent, options.sound, context);
  } else if (options.score_out && !options.sound.quiet) {
    context.out << messages::wrote_score(*options.score_out, utterance::score_length_ms(score))
                << '\n';
  }
}

}  // namespace tractus::cli
