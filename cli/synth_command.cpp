// tractus synth: a score file into a WAV file.
#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <string>

#include "command_error.hpp"
#include "commands.hpp"
#include "json_text.hpp"
#include "messages.hpp"
#include "number_options.hpp"
#include "output_file.hpp"
#include "progress_bar.hpp"

namespace tractus::cli {

namespace {

// The peak of a scaled signal, a little below full scale (-0.9 dB).
constexpr float scaled_peak = 0.9f;

}  // namespace

// CLI11 writes the parsed values straight into `options`, so it must outlive the parse. What it
// holds beforehand is what the help shows as the defaults of `--format` and `--rate`.
void add_sound_options(CLI::App& command, SoundOptions& options, bool output_required) {
  auto* output = command.add_option("-o,--output", options.output, "The WAV file to write");
  if (output_required) output->required();
  command.add_option("--format", options.format, "Samples of the file: pcm16 or float")
      ->check(CLI::IsMember({"pcm16", "float"}))
      ->capture_default_str();
  command
      .add_option("--rate", options.rate_hz,
                  "Sample rate of the file, Hz; rates above 10000 are resampled for listening")
      ->check(decimal_number())
      ->check(CLI::IsMember({10000, 16000, 22050, 44100, 48000}))
      ->capture_default_str();
  command.add_flag("--raw", options.raw,
                   "Write the radiated pressure as it is instead of scaling the peak to 0.9");
}

// Runs one score on a synthesiser of its own, since noise generators, random sequence and noise
// offset carry over between calls on one instance. `matrices` stays alive for the whole call
// because the synthesis input refers to its values through views.
std::vector<float> synthesise_score(const Score& score, CommandContext& context) {
  const ScoreMatrices matrices(score);
  synthesis::Synthesiser synthesiser;
  ProgressBar bar(context.err, context.err_is_terminal);
  try {
    return synthesiser.synthesise(matrices.input(),
                                  [&](const synthesis::SynthesisProgress& p) { bar.show(p); });
  } catch (const std::invalid_argument& refusal) {
    // The exit code `refused` marks a score that was read but cannot be synthesised; run_synth
    // uses `bad_file` for one that cannot be parsed.
    throw CommandError(ExitCode::refused, messages::synthesis_refused(refusal.what()));
  }
}

// Resampling comes first, because it can change the peak: scaling and the clipping count must see
// the samples that go into the file. `signal` is a copy of the caller's, free to be changed in
// place.
void write_signal(std::vector<float> signal, const SoundOptions& options, CommandContext& context) {
  if (options.rate_hz != synthesis::output_rate_hz) {
    signal = resample(signal, synthesis::output_rate_hz, options.rate_hz);
  }
  const SampleFormat format =
      options.format == "float" ? SampleFormat::float32 : SampleFormat::pcm16;
  if (!options.raw) {
    // A peak of 0.3 is raised to 0.9, so a sample of -0.1 becomes -0.3. An all-zero signal has no
    // peak to scale from; it is written as it is, after a warning.
    if (peak_of(signal) > 0.0f) {
      normalise(signal, scaled_peak);
    } else {
      context.err << messages::silent_signal << '\n';
    }
  } else if (format == SampleFormat::pcm16) {
    // Only raw pcm16 needs this count, as float samples can hold values beyond 1. Exactly 1.0 does
    // not count: 0.5, 1.0 and -1.2 give one clipped sample. The file is still written.
    const auto clipped = static_cast<std::size_t>(std::count_if(
        signal.begin(), signal.end(), [](float sample) { return std::abs(sample) > 1.0f; }));
    if (clipped > 0) context.err << messages::clipped_samples(clipped) << '\n';
  }
  write_wav(options.output, signal, options.rate_hz, format);
}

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
  // Checked before anything is read, since an output path naming the score would overwrite it.
  const std::array<NamedFile, 1> score_file{NamedFile{"the score", options.score}};
  const std::array<NamedFile, 1> sound_file{NamedFile{"-o", options.sound.output}};
  refuse_shared_files(score_file, sound_file);
  Score score;
  try {
    score = parse_score(read_text_file(options.score));
  } catch (const FileFormatError& error) {
    throw CommandError(ExitCode::bad_file, messages::in_file(options.score, error.what()));
  }
  // The later end of these two tracks sets the length of the signal, so either one is enough.
  if (score.TAg0.empty() && score.TAgP.empty()) {
    throw CommandError(ExitCode::bad_file,
                       messages::in_file(options.score, messages::no_glottal_track));
  }
  // Synthesis finishes before the file is written, so a refused score leaves an existing output
  // file untouched.
  write_signal(synthesise_score(score, context), options.sound, context);
}

}  // namespace tractus::cli
