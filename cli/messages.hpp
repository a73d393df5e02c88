// Every text the command-line tool shows of its own: errors, warnings and
// the descriptions of --help.
#pragma once

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace tractus::cli::messages {

// Files.
inline std::string cannot_write(std::string_view path, std::string_view reason) {
  // An empty reason drops the colon too, giving "cannot write 'a.wav'" instead of a message that
  // ends in ": ".
  return "cannot write '" + std::string(path) + "'" +
         (reason.empty() ? std::string() : ": " + std::string(reason));
}
// `folder` is quoted as it was given, so that an empty or mistyped value shows in the message.
inline std::string no_data_folder(std::string_view folder) {
  return "--data: '" + std::string(folder) + "' holds no data/ folder";
}
// Puts the path before a problem found inside the file. read_wav uses it for decoding errors,
// which know nothing of the path: "a.wav: not a WAV file that can be read: ...".
inline std::string in_file(std::string_view path, std::string_view problem) {
  return std::string(path) + ": " + std::string(problem);
}

// A bare reason, without a path or a capital, worded to follow the colon of a longer message.
inline constexpr std::string_view is_a_folder = "it is a folder";
// `input` is a phrase that must read well between "is" and ", which the command reads", such as
// "the recording".
inline std::string output_is_input(std::string_view option, std::string_view path,
                                   std::string_view input) {
  return std::string(option) + ": '" + std::string(path) + "' is " + std::string(input) +
         ", which the command reads; choose another output";
}
inline std::string output_is_data_file(std::string_view option, std::string_view path,
                                       const std::filesystem::path& data_file) {
  // The data file's own name where the output names it otherwise (a link).
  const std::string name = data_file.string();
  // The comparison is of text: the same spelling is not repeated, while a link shows the data
  // file's own name in brackets.
  return std::string(option) + ": '" + std::string(path) + "' is a data file of tractus" +
         (name == path ? std::string() : " (" + name + ")") +
         ", which its commands read; choose another output";
}
// `first` and `second` are the two options, as in "-o and --plot both name 'a.png'".
inline std::string outputs_coincide(std::string_view first, std::string_view second,
                                    std::string_view path) {
  return std::string(first) + " and " + std::string(second) + " both name '" + std::string(path) +
         "'; give each output a file of its own";
}

inline std::string cannot_read(std::string_view path, std::string_view reason) {
  return "cannot read '" + std::string(path) + "': " + std::string(reason);
}
// Every failure decode_wav reports itself goes through here, a missing decoder included, so the
// reason must say what went wrong. Reasons written as clauses start in lower case, like "its
// header gives no channels or samples".
inline std::string not_a_wav(std::string_view reason) {
  return "not a WAV file that can be read: " + std::string(reason);
}

inline constexpr std::string_view output_failed = "cannot write the standard output";
// A constant, so that the text itself needs no allocation, unlike the messages put together as
// std::string.
inline constexpr std::string_view out_of_memory = "out of memory";

// Refusals of the core.
inline std::string analysis_refused(std::string_view reason) {
  // run_fit uses this for an AnalysisError and fit_refused for an invalid argument, so the prefix
  // shows which step said no.
  return "analysis refused: " + std::string(reason);
}
inline std::string synthesis_refused(std::string_view reason) {
  return "synthesis refused: " + std::string(reason);
}
// The size fit's vowel file and models.
inline constexpr std::string_view vowels_not_object =
    "the vowels must be one JSON object from names to F1, F2, F3 in Hz";
// One text for three faults in JSON: a value that is no list, a list of another length, and an
// entry that is not a finite number above 0.
inline std::string vowel_not_three(std::string_view name) {
  return "vowel '" + std::string(name) + "' is not a list of 3 frequencies above 0 Hz";
}
// `line` counts from 1. parse_csv_vowels counts from 0 and adds 1 in its call.
inline std::string vowel_line_malformed(std::size_t line) {
  return "line " + std::to_string(line) +
         ": expected name,F1,F2,F3 with frequencies above 0 Hz in decimal";
}
inline std::string vowel_twice(std::string_view name) {
  return "vowel '" + std::string(name) + "' is given twice";
}
// Says nothing of a path, since the parser sees just the text; the same holds for the vowel
// messages above.
inline constexpr std::string_view no_vowels_in_file = "the file holds no vowel";
// `folders` is put in without quotes, so one string can list several folders.
inline std::string no_size_models(std::string_view folders) {
  return "no models of several sizes (data/sizes/*/data/speaker.json) in " + std::string(folders) +
         "; the build writes them into share/tractus/data/sizes";
}
inline constexpr std::string_view fit_needs_targets =
    "--formants is required (or --vowels FILE to fit a talker's size, or --track FILE for a "
    "formant track)";
// Both lengths are in seconds, to six significant digits: 3723.4567 prints as 3723.46. The fixed
// words take about 117 of the 160 characters, and snprintf would cut a wording that grows past the
// buffer.
inline std::string track_too_long(double score_s, double hour_s) {
  std::array<char, 160> text{};
  std::snprintf(text.data(), text.size(),
                "--score-out: the score of this track would last %.6g s (its frames and the "
                "voicing ramps); one synthesis makes at most %.6g s",
                score_s, hour_s);
  return text.data();
}
// Fifteen digits keep close times apart: 100.00005 and 100.00012 would both print as 100 with the
// six digits used above. `frame` is the number of the earlier frame, and the later one is taken to
// be the next.
inline std::string track_frames_on_one_sample(std::size_t frame, double earlier_s, double later_s) {
  std::array<char, 224> text{};
  std::snprintf(text.data(), text.size(),
                "--score-out: frames %zu and %zu of the track (at %.15g s and %.15g s) fall on one "
                "sample of the synthesis; frames 0.1 ms apart or more are synthesised",
                frame, frame + 1, earlier_s, later_s);
  return text.data();
}
inline std::string fit_refused(std::string_view reason) {
  return "fit refused: " + std::string(reason);
}

// The copy of a recording.
inline std::string copy_refused(std::string_view reason) {
  return "copy refused: " + std::string(reason);
}
// For texts without a prefix. clipped_samples and silent_signal already begin with "warning: " and
// would carry it twice if passed through here.
inline std::string warning(std::string_view text) { return "warning: " + std::string(text); }
// The option names are written out by hand here, so renaming an option means changing this text as
// well.
inline constexpr std::string_view no_copy_output =
    "give at least one output: -o COPY.wav, --score-out COPY.json, --tracks FILE.csv, "
    "--textgrid FILE or --plot FILE.png (or --out-dir DIR for every one)";
// The wording is plural throughout, so it suits a count of two or more.
inline std::string corpus_needs_out_dir(std::size_t count) {
  return std::to_string(count) +
         " recordings are copied into one folder: give --out-dir DIR (the outputs of one "
         "recording, -o and the others, name one file each)";
}
inline std::string option_of_one_recording(std::string_view option) {
  return std::string(option) +
         " names the output of one recording; with --out-dir every recording gets its own";
}
inline std::string no_wav_in_folder(std::string_view folder) {
  return "'" + std::string(folder) + "' holds no .wav file";
}
// Recordings from different folders can share a stem: a/hello.wav and b/hello.wav would both
// become hello.*, the second over the first.
inline std::string same_name_twice(std::string_view stem, std::string_view first,
                                   std::string_view second) {
  return "'" + std::string(first) + "' and '" + std::string(second) + "' would both be copied to " +
         std::string(stem) + ".*; give recordings of different names";
}
inline std::string out_dir_not_folder(std::string_view folder) {
  return "--out-dir: '" + std::string(folder) + "' is no folder and cannot be made one";
}
// The refused come first and the total second: 2 and 13 give "2 of 13 recordings were refused".
inline std::string recordings_refused(std::size_t refused, std::size_t total) {
  return std::to_string(refused) + " of " + std::to_string(total) +
         " recordings were refused; the summary says why";
}
/// The line of a corpus copied: "13 recordings copied into out/ (summary.csv)".
inline std::string wrote_corpus(std::size_t copied, std::string_view folder) {
  // Only 1 takes the singular; 0 reads "0 recordings".
  return std::to_string(copied) + (copied == 1 ? " recording" : " recordings") + " copied into " +
         std::string(folder) + " (summary.csv)";
}

// Sound.
inline std::string resampling_failed(std::string_view reason) {
  return "resampling failed: " + std::string(reason);
}
inline std::string clipped_samples(std::size_t count) {
  return "warning: " + std::to_string(count) +
         " samples lie outside [-1, 1] and are clipped in the 16-bit file";
}
inline constexpr std::string_view silent_signal = "warning: the signal is silent";
/// The line a written sound file gets: "hello.wav: 0.861 s at 10000 Hz".
inline std::string wrote_sound(std::string_view path, std::size_t samples, int rate_hz) {
  std::array<char, 64> seconds{};
  // The cast makes this a division of doubles: 8610 samples at 10000 Hz give 0.861, where whole
  // numbers would give 0.
  std::snprintf(seconds.data(), seconds.size(), "%.3f", static_cast<double>(samples) / rate_hz);
  return std::string(path) + ": " + seconds.data() + " s at " + std::to_string(rate_hz) + " Hz";
}
/// The line of a score written alone: "ai.json: a score of 1.200 s".
inline std::string wrote_score(std::string_view path, double length_ms) {
  std::array<char, 64> seconds{};
  // The length comes in milliseconds and is shown in seconds, so 1200 prints as 1.200.
  std::snprintf(seconds.data(), seconds.size(), "%.3f", length_ms / 1000.0);
  return std::string(path) + ": a score of " + seconds.data() + " s";
}
inline constexpr std::string_view phonemes_twice =
    "give the phonemes once: as words after say or as --phonemes";
// The inner quotes are part of the example: the shell must pass the phonemes, which hold spaces,
// as one argument.
inline constexpr std::string_view no_phonemes =
    "give the phonemes to say, for example: tractus say \"HH AH0 L OW1\" -o hello.wav, or the "
    "text: tractus say --text \"Hello.\" -o hello.wav";
/// The line of labels written: "hw.TextGrid: 2 words, 9 phones".
inline std::string wrote_labels(std::string_view path, std::size_t words, std::size_t phones) {
  // Each count picks its own ending, as in "1 word, 3 phones"; the comma belongs to the first
  // part.
  return std::string(path) + ": " + std::to_string(words) + (words == 1 ? " word, " : " words, ") +
         std::to_string(phones) + (phones == 1 ? " phone" : " phones");
}

// Plots.
inline std::string bad_plot_extension(std::string_view path) {
  return "--plot: '" + std::string(path) + "' must end in .png or .svg";
}
// Names no path, unlike its neighbours: showing one with a line break would split the message.
inline constexpr std::string_view plot_path_line_break =
    "--plot: a file name with a line break is refused";
// gnuplot takes an output name that starts with '|' as a command to pipe into. With "./" in front,
// "|a.png" becomes "./|a.png", which no longer starts with the bar and is a plain file name.
inline std::string plot_path_pipe(std::string_view path) {
  return "--plot: '" + std::string(path) + "' starts with '|', which would run a command; " +
         "name a file (write ./" + std::string(path) + " for a file of that name)";
}
inline constexpr std::string_view no_such_folder = "no such folder";
inline constexpr std::string_view picture_incomplete = "gnuplot left the picture unfinished";
inline constexpr std::string_view gnuplot_not_started = "cannot start gnuplot";
inline std::string gnuplot_failed(int status) {
  // 127 is the status by which a shell says that it did not find the command; other values are
  // shown as they are, such as "gnuplot failed (exit status 1)".
  if (status == 127) return "gnuplot was not found";
  return "gnuplot failed (exit status " + std::to_string(status) + ")";
}

// Options.
inline constexpr std::string_view command_required =
    "a command is required: analyse, synth, say, fit, copy or serve (see tractus --help)";
inline constexpr std::string_view params_or_preset = "give --params or --preset";
inline constexpr std::string_view no_output =
    "give -o OUT.wav, --score-out FILE.json, --textgrid FILE.TextGrid, --labels FILE.tsv or "
    "--print-phonemes (or several)";
// Names neither an option nor a line, so the place of the error has to come from the caller.
inline std::string not_decimal(std::string_view text) {
  return "'" + std::string(text) + "' is not a decimal number";
}
// Both limits are allowed values: "N", 1 and 8 give "N must be a whole number from 1 to 8".
inline std::string whole_number_range(std::string_view what, int lowest, int highest) {
  return std::string(what) + " must be a whole number from " + std::to_string(lowest) + " to " +
         std::to_string(highest);
}
// What the tool and its commands do (--help).
inline constexpr std::string_view tool_description =
    "tractus: vocal-tract analysis and synthesis from the command line";
inline constexpr std::string_view analyse_description =
    "Analyse one vocal-tract shape: area function, transfer function, formants";
inline constexpr std::string_view synth_description = "Synthesise a score (JSON) into a WAV file";
inline constexpr std::string_view say_description =
    "Say a phoneme string (ARPAbet, stress digits, SYMBOL:MS), for example \"HH AH0 L OW1\", or "
    "English text (--text \"Hello, world.\")";
// add_fit_command copies this into a std::string for CLI11, as a string_view does not convert to
// one by itself.
inline constexpr std::string_view fit_description =
    "Find the articulatory parameters whose formants match F1, F2 and F3";
inline constexpr std::string_view copy_description =
    "Copy a recording (WAV): its speaker, articulation, voicing and F0 fitted, as a score and "
    "its sound";
inline constexpr std::string_view serve_description =
    "Serve a page to explore and hear the model, and its JSON API, over HTTP";

}  // namespace tractus::cli::messages
