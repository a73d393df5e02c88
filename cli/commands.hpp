// The commands of the tool: their options, how they join the parser, and
// what they run once the command line has been parsed.
#pragma once

#include <CLI/CLI.hpp>
#include <array>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "score_file.hpp"
#include "sound_file.hpp"
#include "tractus/analysis.hpp"
#include "tractus/inversion.hpp"
#include "tractus/presets.hpp"

namespace tractus::cli {

/// What every command gets from the tool.
struct CommandContext {
  std::ostream& out;
  std::ostream& err;
  bool err_is_terminal = false;
  /// Folders that hold `data/`, tried in order.
  std::vector<std::filesystem::path> data_folders;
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
  std::vector<std::string> vowels;
  SoundOptions sound;
  std::optional<std::string> score_out;
  double vowel_ms = 350.0;
  double transition_ms = 100.0;
  int sections = 17;
  bool verbose = false;
};

struct FitOptions {
  AcousticOptions acoustics;
  std::vector<double> formants;
  int starts = 8;
  bool json = false;
  std::optional<std::string> track;      ///< a formant track file instead of one target
  std::optional<std::string> score_out;  ///< the score that resynthesises the track
  double smoothness = inversion::TrackFitSettings{}.smoothness;
};

CLI::App* add_analyse_command(CLI::App& app, AnalyseOptions& options);
CLI::App* add_synth_command(CLI::App& app, SynthOptions& options);
CLI::App* add_say_command(CLI::App& app, SayOptions& options);
CLI::App* add_fit_command(CLI::App& app, FitOptions& options);

void run_analyse(const AnalyseOptions& options, CommandContext& context);
void run_synth(const SynthOptions& options, CommandContext& context);
void run_say(const SayOptions& options, CommandContext& context);
void run_fit(const FitOptions& options, CommandContext& context);

// Pieces the commands share.

// Analyses (analysis_run.cpp).

/// Adds --tractcfg, --phycons and --nasal-area to a command.
void add_acoustic_options(CLI::App& command, AcousticOptions& options,
                          const std::string& nasal_area_help);

/// The analysis input of the options and the eight articulatory values.
[[nodiscard]] analysis::AnalysisInput analysis_input(const AcousticOptions& options,
                                                     const std::array<double, 8>& p3cfg);

/// Runs one analysis; the trace goes to stderr with --verbose, the data-file
/// readers' messages always. A refusal becomes CommandError (refused).
analysis::AnalysisResult run_analysis(analysis::Analysis& analysis,
                                      const analysis::AnalysisInput& input, bool verbose,
                                      CommandContext& context);

/// The analysis of the tube in `options.areas` (tube_run.cpp).
void run_analyse_tube(const AnalyseOptions& options, CommandContext& context);

// Fits (fit_command.cpp, track_fit_run.cpp).

/// The fit settings of the options.
[[nodiscard]] inversion::FitSettings fit_settings(const FitOptions& options);

/// A fit's parameters (with their names), formants, shape and warnings.
[[nodiscard]] nlohmann::ordered_json fit_json(const inversion::FitResult& fit);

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

/// Adds -o, --format, --rate and --raw to a command.
void add_sound_options(CLI::App& command, SoundOptions& options, bool output_required);

/// Synthesises a score, with a progress bar for long signals on a terminal.
/// A refusal becomes CommandError (refused).
[[nodiscard]] std::vector<float> synthesise_score(const Score& score, CommandContext& context);

/// Resamples, scales and writes a signal at 10 kHz as the options say.
void write_signal(std::vector<float> signal, const SoundOptions& options, CommandContext& context);

}  // namespace tractus::cli
