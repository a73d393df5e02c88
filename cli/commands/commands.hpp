// The commands of the tool: their options, how they join the parser, and
// what they run once the command line has been parsed.
#pragma once

#include <CLI/CLI.hpp>
#include <array>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "progress_bar.hpp"
#include "sound_file.hpp"
#include "tractus/analysis.hpp"
#include "tractus/inversion.hpp"
#include "tractus/presets.hpp"
#include "tractus/score_file.hpp"
#include "tractus/speakers.hpp"
#include "tractus/speech.hpp"
#include "tractus/speech_session.hpp"

namespace tractus::cli {

// The score types are the utterance library's, read and written by its
// score file module.
using utterance::AreaBreakpoint;
using utterance::Breakpoint;
using utterance::Score;

/// What every command gets from the tool.
struct CommandContext {
  std::ostream& out;
  std::ostream& err;
  bool err_is_terminal = false;
  /// Folders that hold `data/`, tried in order: the chosen speaker's.
  std::vector<std::filesystem::path> data_folders;
  /// The chosen speaker (--speaker; the male by default): its size and voice.
  utterance::SpeakerModel speaker;
  /// Folders that hold `data/` whatever the speaker, for the files every
  /// speaker shares (the phoneme table).
  std::vector<std::filesystem::path> shared_data_folders;
  /// The chosen speaker's name, as --speaker gives it.
  std::string speaker_name{utterance::speaker_names[0]};
  /// The installed share/tractus beside the executable, which holds the
  /// models of every size (data/sizes) that the build writes; empty when
  /// unknown.
  std::filesystem::path installed_share_folder{};
};

/// Options every command that runs an analysis shares.
struct AcousticOptions {
  std::vector<double> tractcfg{analysis::default_tractcfg.begin(),
                               analysis::default_tractcfg.end()};
  std::vector<double> phycons{analysis::default_phycons.begin(), analysis::default_phycons.end()};
  std::optional<double> nasal_area;
};

/// Options of the commands that write sound.
struct SoundOptions {
  std::string output;
  std::string format = "pcm16";
  int rate_hz = synthesis::output_rate_hz;
  bool raw = false;
  bool quiet = false;
};

struct AnalyseOptions {
  AcousticOptions acoustics;
  std::optional<std::string> preset;
  std::vector<double> params;
  std::optional<std::string> areas;  ///< a tube file instead of a shape
  int coupling_section = 9;
  std::vector<double> grid;  ///< first, last, step (Hz)
  bool verbose = false;
  bool json = false;
  std::optional<std::string> plot;
};

struct SynthOptions {
  std::string score;
  SoundOptions sound;
};

struct SayOptions {
  std::vector<std::string> phonemes;           ///< the positional words
  std::optional<std::string> phonemes_option;  ///< --phonemes
  std::optional<std::string> text;             ///< --text: English
  SoundOptions sound;
  std::optional<std::string> score_out;
  std::optional<std::string> textgrid;  ///< --textgrid: the labels for Praat
  std::optional<std::string> labels;    ///< --labels: the segments as a table
  bool print_phonemes = false;
  std::string voice = "modal";
  std::optional<std::string> f0;
  double tempo = 1.0;
  std::optional<double> vowel_ms;
  std::optional<double> transition_ms;
  int sections = utterance::default_sections;
  bool verbose = false;
};

struct FitOptions {
  AcousticOptions acoustics;
  std::vector<double> formants;
  std::optional<std::string> vowels;  ///< a file of one talker's vowels
  int starts = 8;
  bool json = false;
  std::optional<std::string> track;      ///< a formant track file instead of one target
  std::optional<std::string> score_out;  ///< the score that resynthesises the track
  double smoothness = inversion::TrackFitSettings{}.smoothness;
};

struct CopyOptions {
  std::vector<std::string> recordings;  ///< WAV files or folders of them
  std::string output;                   ///< -o: the copy's sound
  std::optional<std::string> score_out;
  std::optional<std::string> tracks;    ///< the frame table (CSV)
  std::optional<std::string> textgrid;  ///< the frame labels
  std::optional<std::string> plot;      ///< the spectrograms and parameter tracks
  std::optional<std::string> out_dir;   ///< every output of every recording
  std::string speaker = "auto";
  std::string format = "pcm16";
  int sections = 17;
  int jobs = 0;  ///< 0: one per core
  bool quiet = false;
};

struct ServeOptions {
  std::string host = "127.0.0.1";
  int port = 8080;
  std::vector<std::string> allowed_hosts;  ///< names the server answers to besides its own
};

CLI::App* add_analyse_command(CLI::App& app, AnalyseOptions& options);
CLI::App* add_synth_command(CLI::App& app, SynthOptions& options);
CLI::App* add_say_command(CLI::App& app, SayOptions& options);
CLI::App* add_fit_command(CLI::App& app, FitOptions& options);
CLI::App* add_copy_command(CLI::App& app, CopyOptions& options);
CLI::App* add_serve_command(CLI::App& app, ServeOptions& options);

void run_analyse(const AnalyseOptions& options, CommandContext& context);
void run_synth(const SynthOptions& options, CommandContext& context);
void run_say(const SayOptions& options, CommandContext& context);

/// The request of the say options, spoken by the speaker of the context.
[[nodiscard]] utterance::SayRequest say_request(const SayOptions& options,
                                                const CommandContext& context);
void run_fit(const FitOptions& options, CommandContext& context);
void run_copy(const CopyOptions& options, CommandContext& context);
void run_serve(const ServeOptions& options, CommandContext& context);

/// The folders a copy reads: the shared data folders, then the installed
/// share/tractus with the models of every size, where it is not among them.
[[nodiscard]] std::vector<std::filesystem::path> copy_data_folders(const CommandContext& context);

// Pieces the commands share.

// Analyses (analysis_run.cpp).

/// Adds --tractcfg, --phycons and --nasal-area to a command.
void add_acoustic_options(CLI::App& command, AcousticOptions& options,
                          const std::string& nasal_area_help);

/// The analysis input of the options and the eight articulatory values.
[[nodiscard]] analysis::AnalysisInput analysis_input(const AcousticOptions& options,
                                                     const std::array<double, 8>& p3cfg);

/// Writes text of the core to `err`, ending it with a line break.
void pass_on(const std::string& text, std::ostream& err);

/// Runs one analysis; the trace goes to stderr with --verbose, the data-file
/// readers' messages always. A refusal becomes CommandError (refused).
analysis::AnalysisResult run_analysis(analysis::Analysis& analysis,
                                      const analysis::AnalysisInput& input, bool verbose,
                                      CommandContext& context);

// The size fit (size_fit_command.cpp).

/// Fits the size of the talker of the vowel file with the models of several
/// sizes in the data folders, each vowel under `settings`, and prints it.
void run_size_fit(const std::string& vowel_file, const inversion::FitSettings& settings, bool json,
                  CommandContext& context);

// Speakers (speaker_option.cpp).

/// Adds --speaker to a command.
CLI::Option* add_speaker_option(CLI::App& command, std::optional<std::string>& speaker_name);

/// The speaker of the option (the male without one) among the data folders.
/// An unknown name becomes CommandError (bad option), a missing speaker
/// folder or a malformed speaker file CommandError (bad file).
[[nodiscard]] utterance::SpeakerModel choose_speaker(
    const std::optional<std::string>& speaker_name,
    const std::vector<std::filesystem::path>& data_folders);

/// The analysis of the tube in `options.areas` (tube_run.cpp).
void run_analyse_tube(const AnalyseOptions& options, CommandContext& context);

// Fits (fit_command.cpp, track_fit_run.cpp).

/// The fit settings of the options, for the speaker of the context.
[[nodiscard]] inversion::FitSettings fit_settings(const FitOptions& options,
                                                  const CommandContext& context);

/// The seven parameter names as a JSON list.
[[nodiscard]] nlohmann::ordered_json parameter_names_json();

/// Each warning on a line of stderr, after `place` ("frame 3 (0.020 s): ").
void warn(const std::vector<std::string>& warnings, std::string_view place, std::ostream& err);

/// Adds --track, --score-out and --smoothness; returns --track.
CLI::Option* add_track_options(CLI::App& command, FitOptions& options);

/// The fit of the track in `options.track`.
void run_fit_track(const FitOptions& options, CommandContext& context);

// Presets (preset_lookup.cpp).

/// The presets of the first data folder that has them. A missing,
/// unreadable or malformed file becomes CommandError (bad file).
[[nodiscard]] utterance::PresetTable load_presets(const CommandContext& context);

/// The preset of `name` (see PresetTable::find); an unknown name becomes
/// CommandError (bad option).
[[nodiscard]] utterance::Preset find_preset(const utterance::PresetTable& presets,
                                            std::string_view name);

// Sound (signal_output.cpp).

/// Adds -o, --format, --rate, --raw and --quiet to a command.
void add_sound_options(CLI::App& command, SoundOptions& options, bool output_required);

/// A progress bar on the terminal of the context, for the session's
/// synthesis.
[[nodiscard]] synthesis::ProgressCallback progress_to(ProgressBar& bar);

/// Runs `work`, turning the core's refusals of speech and scores into the
/// tool's failures: a refused analysis or synthesis (refused), a missing or
/// malformed data or score file (bad file), a refused option or text (bad
/// option).
void run_speech(const std::function<void()>& work);

/// A fit's parameters (with their names), formants, shape and warnings, as
/// `tractus fit --json` prints them; plausible for a speaker of that size.
[[nodiscard]] nlohmann::ordered_json fit_json(const inversion::FitResult& fit,
                                              double speaker_size = 1.0);

/// Writes a signal synthesised at the rate of the options, scaled already
/// unless they are raw (`silent`: it could not be scaled), with a warning
/// for a silent signal or samples a 16-bit file clips, and a line saying
/// what was written unless --quiet.
void write_signal(const std::vector<float>& signal, bool silent, const SoundOptions& options,
                  CommandContext& context);

}  // namespace tractus::cli
