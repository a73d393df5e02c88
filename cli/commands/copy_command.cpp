// tractus copy: a recording copied by the core (its analysis, speaker,
// articulation and score), then written as the score, its sound, the frame
// table, the TextGrid of the frame labels and a picture; several
// recordings into one folder (copy_corpus.cpp).
#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <system_error>

#include "command_error.hpp"
#include "copy_plot.hpp"
#include "copy_run.hpp"
#include "messages.hpp"
#include "number_options.hpp"
#include "output_file.hpp"
#include "plot.hpp"
#include "tractus/data_folder.hpp"
#include "tractus/score_file.hpp"
#include "tractus/thread_pool.hpp"

namespace tractus::cli {

namespace fs = std::filesystem;

namespace {

// The share of a copy's time each stage takes, about, in percent: the fit
// of the frames is nearly all of it. Whole numbers, so that the bar ends
// at 100%.
constexpr std::array<double, 4> stage_percents{2, 10, 85, 3};
// The order follows the core's copy stages: progress_of_copy uses the stage's number as the index
// into both this table and stage_percents, so a stage added or moved in the core has to change
// here in both.
constexpr std::array<const char*, 4> stage_names{"analysing", "finding the speaker",
                                                 "fitting the frames", "making the score"};

// Recordings shorter than this copy too soon for a bar (as the synthesis'
// bar waits for 3 s of sound).
constexpr double shortest_recording_with_bar_s = 3.0;

// Turns the core's count of steps within a stage into one fraction of the whole copy: the shares
// of the stages already passed, plus the done part of the current one. With 50 of 200 steps done
// in stage 2 that is (2 + 10 + 85 * 0.25) / 100 = 0.3325. The callback holds a reference to the
// bar, which therefore has to outlive the copy.
copy::CopyProgressCallback progress_of_copy(ProgressBar& bar) {
  return [&bar](const copy::CopyProgress& progress) {
    const auto stage = static_cast<std::size_t>(progress.stage);
    double before = 0.0;
    for (std::size_t s = 0; s < stage; ++s) before += stage_percents[s];
    // A stage that reports no steps counts as just begun; dividing 0 by 0 would hand the bar a
    // NaN.
    const double within = progress.total_steps == 0 ? 0.0
                                                    : static_cast<double>(progress.steps_done) /
                                                          static_cast<double>(progress.total_steps);
    bar.show("copying", (before + stage_percents[stage] * within) / 100.0, stage_names[stage]);
  };
}

// Takes the names from the core for the help of --speaker. The values that option accepts are a
// separate list in add_copy_command, so a new choice has to be added in both places.
std::string speaker_names_text() {
  std::string names;
  for (const copy::SpeakerChoice choice :
       {copy::SpeakerChoice::automatic, copy::SpeakerChoice::male, copy::SpeakerChoice::female,
        copy::SpeakerChoice::child}) {
    names += (names.empty() ? "" : ", ") + std::string(copy::speaker_choice_name(choice));
  }
  return names;
}

// "a.wav: male speaker, size 0.930 (model of size 0.94)".
std::string speaker_line(std::string_view recording, const copy::CopyResult& copy) {
  std::array<char, 160> line{};
  // A string_view need not end in a null character, so the recording's length goes in as the
  // precision of %.*s.
  std::snprintf(line.data(), line.size(), "%.*s: %s speaker, size %.3f (model of size %.2f)",
                static_cast<int>(recording.size()), recording.data(), copy.speaker.c_str(),
                copy.size, copy.model_size);
  return line.data();
}

// Compares the extension in lower case, so "A.WAV" counts. A file called just ".wav" does not: the
// standard library sees a name without an extension there.
bool is_wav_name(const fs::path& path) {
  std::string extension = path.extension().string();
  // The lambda takes an unsigned char because std::tolower is undefined for the negative values a
  // plain char can have in names beyond ASCII.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".wav";
}

// The recordings the arguments name: each file as it is, each folder's
// .wav files (in any letter case) by name.
std::vector<fs::path> recordings_named(const std::vector<std::string>& arguments, bool& folder) {
  std::vector<fs::path> recordings;
  folder = false;
  for (const std::string& argument : arguments) {
    std::error_code error;
    // With the error code, a path that does not exist gives false instead of an exception. It is
    // then listed like a file, and the failure comes when it is read.
    if (!fs::is_directory(argument, error)) {
      recordings.emplace_back(argument);
      continue;
    }
    // Set even if the folder turns out to hold a single recording, so that run_copy treats a
    // folder as a corpus whatever its contents.
    folder = true;
    std::vector<fs::path> found;
    // Looks at the folder's own entries only, not at folders below it. If the folder cannot be
    // opened the iterator starts at its end, and the empty list is refused below.
    for (const fs::directory_entry& entry : fs::directory_iterator(argument, error)) {
      if (is_wav_name(entry.path()) && !entry.is_directory(error)) found.push_back(entry.path());
    }
    if (found.empty())
      throw CommandError(ExitCode::bad_option, messages::no_wav_in_folder(argument));
    // Directory order is unspecified. Sorting within each folder gives the same order on every
    // run, while the arguments themselves keep the order of the command line.
    std::sort(found.begin(), found.end());
    recordings.insert(recordings.end(), found.begin(), found.end());
  }
  return recordings;
}

// Checks the options and paths first, then reads, copies and speaks, and writes last. Keep that
// order: the cheap refusals come before the long fit, and the files are written only once the
// results they hold exist.
void run_single_copy(const CopyOptions& options, const fs::path& input, CommandContext& context) {
  std::vector<NamedFile> outputs;
  if (!options.output.empty()) outputs.push_back({"-o", options.output});
  if (options.score_out) outputs.push_back({"--score-out", *options.score_out});
  if (options.tracks) outputs.push_back({"--tracks", *options.tracks});
  if (options.textgrid) outputs.push_back({"--textgrid", *options.textgrid});
  if (options.plot) outputs.push_back({"--plot", *options.plot});
  if (outputs.empty())
    throw CommandError(ExitCode::bad_option, std::string(messages::no_copy_output));
  // Only the call matters here, not the format it returns: whatever it throws for the picture's
  // name ends the command before the recording is read.
  if (options.plot) static_cast<void>(plot_format_for(*options.plot));
  const std::vector<fs::path> folders = copy_data_folders(context);
  const std::array<NamedFile, 1> inputs{NamedFile{"the recording", input}};
  // Compares the outputs with the recording and the data files while nothing has been opened for
  // writing yet, so an output cannot replace a file the copy is about to read.
  refuse_shared_files(inputs, outputs, utterance::data_files_below(folders));

  const Recording recording = read_wav(input);
  // Refused before a bar is drawn or any work is done.
  if (const std::string refusal =
          recording::recording_refusal(recording.samples.size(), recording.rate_hz);
      !refusal.empty()) {
    throw CommandError(ExitCode::refused, messages::copy_refused(refusal));
  }
  const double duration_s =
      static_cast<double>(recording.samples.size()) / static_cast<double>(recording.rate_hz);
  // Declared outside the block so that it outlives the bar, which is destroyed at the closing
  // brace, before warn_of_copy writes to the same stream.
  copy::CopyResult copy;
  {
    ProgressBar bar(context.err,
                    context.err_is_terminal && duration_s >= shortest_recording_with_bar_s);
    run_copy_work([&] {
      copy = copy::copy_recording(recording.samples, recording.rate_hz, folders,
                                  copy_settings(options), progress_of_copy(bar));
    });
  }
  // Has to be set before write_score below, since the description is part of the score. Only the
  // file name goes in: "takes/speech.wav" gives "tractus copy speech.wav".
  copy.score.description = "tractus copy " + input.filename().string();
  warn_of_copy(copy, "", context.err);

  // Everything is computed before anything is written, so that a refusal
  // leaves no file.
  const int rate_hz = copy::copy_rate_hz(recording.rate_hz);
  std::vector<float> signal;
  bool silent = false;
  // Only the sound file and the picture need the synthesised signal. With --score-out, --tracks or
  // --textgrid alone this step is skipped and the signal stays empty.
  if (!options.output.empty() || options.plot) {
    utterance::SpeechSession session(context.shared_data_folders);
    ProgressBar bar(context.err, context.err_is_terminal);
    signal = speak_copy(session, copy, rate_hz, silent, progress_to(bar));
  }
  if (options.plot)
    plot_copy(recording.samples, recording.rate_hz, signal, rate_hz, copy, *options.plot);
  if (options.score_out) write_text_output(*options.score_out, utterance::write_score(copy.score));
  if (options.tracks) write_text_output(*options.tracks, copy::frame_table_csv(copy));
  if (options.textgrid) write_text_output(*options.textgrid, copy::labels_textgrid(copy));
  if (!options.quiet) context.out << speaker_line(input.string(), copy) << '\n';
  // The raw flag keeps its default of false, which tells write_signal that the samples are scaled
  // already, as speak_copy has done.
  if (!options.output.empty()) {
    SoundOptions sound;
    sound.output = options.output;
    sound.format = options.format;
    sound.rate_hz = rate_hz;
    sound.quiet = options.quiet;
    write_signal(signal, silent, sound, context);
  }
}

}  // namespace

// The shared folders keep their places at the front and the installed one goes last, so folders
// tried in order reach it only after them.
std::vector<fs::path> copy_data_folders(const CommandContext& context) {
  std::vector<fs::path> folders = context.shared_data_folders;
  // Paths are compared as they are spelled, without asking the file system, so two spellings of
  // one folder count as different.
  if (!context.installed_share_folder.empty() &&
      std::find(folders.begin(), folders.end(), context.installed_share_folder) == folders.end()) {
    folders.push_back(context.installed_share_folder);
  }
  return folders;
}

// Serves the single copy and the corpus alike, so both treat the same options the same way.
copy::CopySettings copy_settings(const CopyOptions& options) {
  copy::CopySettings settings;
  // The option's values are checked by its parser.
  settings.speaker = copy::speaker_choice(options.speaker).value_or(copy::SpeakerChoice::automatic);
  settings.sections = options.sections;
  // 0, the default when --jobs is absent, passes through as 0. The parser lets no negative number
  // in, which this cast would turn into a huge count.
  settings.threads = static_cast<std::size_t>(options.jobs);
  return settings;
}

// The inner handlers have to sit inside run_speech: they turn the two refusals into CommandError
// before it sees them. Other exceptions pass them by and are sorted by run_speech.
void run_copy_work(const std::function<void()>& work) {
  run_speech([&] {
    // A refused recording or copy is a std::invalid_argument, which
    // run_speech would take for a bad option.
    try {
      work();
    } catch (const recording::RecordingError& refused) {
      throw CommandError(ExitCode::refused, messages::copy_refused(refused.what()));
    } catch (const copy::CopyError& refused) {
      throw CommandError(ExitCode::refused, messages::copy_refused(refused.what()));
    }
  });
}

// Synthesises the copy's score with the speaker the copy settled on, not the one of the command's
// context, and scales the result in place. `silent` is set only when the synthesis succeeds; a
// failure leaves as the CommandError of run_speech.
std::vector<float> speak_copy(utterance::SpeechSession& session, const copy::CopyResult& copy,
                              int rate_hz, bool& silent,
                              const synthesis::ProgressCallback& progress) {
  std::vector<float> signal;
  run_speech([&] { signal = session.synthesise(copy.score, rate_hz, copy.speaker, progress); });
  // False from the scaling means the signal could not be brought to the output peak; write_signal
  // is told so through this flag.
  silent = !utterance::scale_to_output_peak(signal);
  return signal;
}

// `place` goes before each warning: empty for a single recording, "a.wav: " in a corpus, where the
// reader has to know which one is meant.
void warn_of_copy(const copy::CopyResult& copy, std::string_view place, std::ostream& err) {
  for (const std::string& warning : copy.warnings) {
    err << place << messages::warning(warning) << '\n';
  }
}

// The parser stores references to the fields of `options` and fills them while parsing, so
// `options` has to live until the command has run.
CLI::App* add_copy_command(CLI::App& app, CopyOptions& options) {
  CLI::App* command = app.add_subcommand("copy", std::string(messages::copy_description));
  command
      ->add_option("recordings", options.recordings,
                   "The recordings: WAV files (any rate from 8000 to 96000 Hz, 0.05 s to 10 min, "
                   "their channels averaged), or folders whose .wav files are all copied")
      ->required();
  // Not marked as required, since any other output, or --out-dir, will do in its place.
  // run_single_copy refuses a command that names no output.
  command->add_option("-o,--output", options.output,
                      "The copy's sound, a WAV file at the recording's rate where the synthesis "
                      "offers it, else the nearest rate it offers");
  command->add_option("--score-out", options.score_out,
                      "The copy's score (JSON), which tractus synth --rate RATE sounds as -o");
  command->add_option("--tracks", options.tracks,
                      "The frame table (CSV): the recording's F0, level and formants, the copy's "
                      "formants and parameters, every 10 ms");
  command->add_option("--textgrid", options.textgrid,
                      "The frame labels (voiced, unvoiced, silence) as a TextGrid");
  command->add_option("--plot", options.plot,
                      "A picture (.png or .svg): the recording's and the copy's spectrograms with "
                      "their formants, and the parameter tracks");
  command->add_option("--out-dir", options.out_dir,
                      "Copy every recording into this folder: NAME.wav, NAME.json, NAME.csv and "
                      "NAME.TextGrid each, and summary.csv");
  // The membership check is what lets copy_settings look the name up without reporting an unknown
  // one.
  command
      ->add_option("--speaker", options.speaker,
                   "Whose voice and model: " + speaker_names_text() +
                       " (auto finds the speaker and the size of the talker's tract)")
      ->check(CLI::IsMember({"auto", "male", "female", "child"}))
      ->capture_default_str();
  command->add_option("--format", options.format, "Samples of the sound file: pcm16 or float")
      ->check(CLI::IsMember({"pcm16", "float"}))
      ->capture_default_str();
  command
      ->add_option("--sections", options.sections,
                   "Tube sections of the score, 1 to " + std::to_string(synthesis::max_sections))
      ->check(whole_number_between(1, synthesis::max_sections, "the section count"))
      ->capture_default_str();
  // The default is not shown as a number: the field holds 0, which lies outside the range a user
  // may give and stands for one job per core.
  command
      ->add_option("--jobs", options.jobs,
                   "Recordings copied at once, 1 to " + std::to_string(max_thread_count) +
                       " (default: one per core); one recording's size fit uses as many threads")
      ->check(whole_number_between(1, static_cast<int>(max_thread_count), "the job count"));
  command->add_flag("-q,--quiet", options.quiet, "Print nothing when the files are written");
  command->footer(
      "Examples:\n"
      "  tractus copy speech.wav -o copy.wav --score-out copy.json\n"
      "  tractus synth copy.json --rate 16000 -o again.wav     (the same samples)\n"
      "  tractus copy speech.wav --speaker female --tracks frames.csv --plot copy.png\n"
      "  tractus copy corpus/ --out-dir copies --jobs 4");
  return command;
}

// One file without --out-dir takes the single route. One file with --out-dir, several files or a
// folder go to run_copy_corpus, which needs --out-dir and is refused here without it.
void run_copy(const CopyOptions& options, CommandContext& context) {
  bool folder = false;
  const std::vector<fs::path> inputs = recordings_named(options.recordings, folder);
  if (inputs.size() == 1 && !folder && !options.out_dir) {
    run_single_copy(options, inputs.front(), context);
    return;
  }
  if (!options.out_dir) {
    throw CommandError(ExitCode::bad_option, messages::corpus_needs_out_dir(inputs.size()));
  }
  run_copy_corpus(options, inputs, context);
}

}  // namespace tractus::cli
