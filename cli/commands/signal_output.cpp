// A score into sound for synth and say: the synthesis with its progress
// bar, and the WAV file at the rate and scale the options ask for.
#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <string>
#include <string_view>

#include "command_error.hpp"
#include "commands.hpp"
#include "messages.hpp"
#include "number_options.hpp"
#include "progress_bar.hpp"

namespace tractus::cli {

namespace {

// The peak of a scaled signal, a little below full scale (-0.9 dB).
constexpr float scaled_peak = 0.9f;

// The synthesis counts the columns of its matrices from 1; a score lists
// them as breakpoints or area functions with JSON indices from 0. A refusal
// that begins with a column gets the score's place of it at the end.
std::string with_score_place(std::string reason) {
  struct Matrix {
    std::string_view name;
    std::string_view in_score;
  };
  static constexpr std::array<Matrix, 6> matrices{{{"TAg0", "TAg0"},
                                                   {"TAgP", "TAgP"},
                                                   {"TF0", "TF0"},
                                                   {"TAF1", "area_functions"},
                                                   {"TAF2", "area_functions"},
                                                   {"velum", "velum"}}};
  for (const Matrix& matrix : matrices) {
    const std::string label = std::string(matrix.name) + " column ";
    if (reason.rfind(label, 0) != 0) continue;
    const std::size_t digits = reason.find_first_not_of("0123456789", label.size());
    if (digits == label.size() || digits == std::string::npos) break;
    const unsigned long column = std::stoul(reason.substr(label.size(), digits - label.size()));
    reason += " (" + reason.substr(0, digits) + " is " + std::string(matrix.in_score) + "[" +
              std::to_string(column - 1) + "] of the score)";
    break;
  }
  return reason;
}

}  // namespace

void add_sound_options(CLI::App& command, SoundOptions& options, bool output_required) {
  auto* output =
      command.add_option("-o,--output", options.output,
                         output_required ? "The WAV file to write"
                                         : "The WAV file to write; give it, --score-out or both");
  if (output_required) output->required();
  command.add_option("--format", options.format, "Samples of the file: pcm16 or float")
      ->check(CLI::IsMember({"pcm16", "float"}))
      ->capture_default_str();
  command
      .add_option("--rate", options.rate_hz,
                  "Sample rate of the file, Hz; the synthesis runs at it natively")
      ->check(decimal_number())
      ->check(CLI::IsMember({10000, 16000, 22050, 44100, 48000}))
      ->capture_default_str();
  command.add_flag("--raw", options.raw,
                   "Write the radiated pressure as it is instead of scaling the peak to 0.9");
}

std::vector<float> synthesise_score(const Score& score, int rate_hz, CommandContext& context) {
  std::vector<TubeSection> nose;
  try {
    nose = utterance::nasal_tract_for(score, speech_data_folders(context));
  } catch (const utterance::NasalTractFileError& error) {
    throw CommandError(ExitCode::bad_file, error.what());
  }
  const utterance::ScoreMatrices matrices(score, std::move(nose));
  synthesis::SynthesisInput input = matrices.input();
  input.rate_hz = rate_hz;
  synthesis::Synthesiser synthesiser;
  ProgressBar bar(context.err, context.err_is_terminal);
  try {
    return synthesiser.synthesise(input,
                                  [&](const synthesis::SynthesisProgress& p) { bar.show(p); });
  } catch (const std::invalid_argument& refusal) {
    throw CommandError(ExitCode::refused,
                       messages::synthesis_refused(with_score_place(refusal.what())));
  } catch (const synthesis::SynthesisError& unstable) {
    // A signal that is not finite is refused, so nothing is written.
    throw CommandError(ExitCode::refused, messages::synthesis_refused(unstable.what()));
  }
}

void write_signal(std::vector<float> signal, const SoundOptions& options, CommandContext& context) {
  const SampleFormat format =
      options.format == "float" ? SampleFormat::float32 : SampleFormat::pcm16;
  if (!options.raw) {
    if (peak_of(signal) > 0.0f) {
      normalise(signal, scaled_peak);
    } else {
      context.err << messages::silent_signal << '\n';
    }
  } else if (format == SampleFormat::pcm16) {
    const auto clipped = static_cast<std::size_t>(std::count_if(
        signal.begin(), signal.end(), [](float sample) { return std::abs(sample) > 1.0f; }));
    if (clipped > 0) context.err << messages::clipped_samples(clipped) << '\n';
  }
  write_wav(options.output, signal, options.rate_hz, format);
}

}  // namespace tractus::cli
