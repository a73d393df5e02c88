// Sound for synth and say: the options of the WAV file, the synthesis'
// progress and refusals, and the file written with a line saying so.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "command_error.hpp"
#include "commands.hpp"
#include "messages.hpp"
#include "number_options.hpp"
#include "progress_bar.hpp"
#include "tractus/prosody.hpp"
#include "tractus/text.hpp"

namespace tractus::cli {

// The options are bound by reference, so `options` must outlive the parsing of `command`.
// `output_required` changes both the help text and the rule: with false, a command may run without
// -o.
void add_sound_options(CLI::App& command, SoundOptions& options, bool output_required) {
  auto* output =
      command.add_option("-o,--output", options.output,
                         output_required ? "The WAV file to write"
                                         : "The WAV file to write; give it, --score-out or both");
  if (output_required) output->required();
  command.add_option("--format", options.format, "Samples of the file: pcm16 or float")
      ->check(CLI::IsMember({"pcm16", "float"}))
      ->capture_default_str();
  // The list in the help is built from the offered rates themselves, so it follows any change to
  // them; the separator goes before each rate but the first.
  std::string rates;
  for (const int rate : synthesis::offered_rates_hz) {
    rates += (rates.empty() ? "" : ", ") + std::to_string(rate);
  }
  command
      .add_option("--rate", options.rate_hz,
                  "Sample rate of the file, Hz (" + rates + "); the synthesis runs at it natively")
      ->check(within_limit(utterance::rate_problem))
      ->capture_default_str();
  command.add_flag("--raw", options.raw,
                   "Write the radiated pressure as it is instead of scaling the peak to 0.9");
  command.add_flag("-q,--quiet", options.quiet, "Print nothing when the file is written");
}

// The callback holds `bar` by reference, so the bar must live until the synthesis has made its
// last call.
synthesis::ProgressCallback progress_to(ProgressBar& bar) {
  return [&bar](const synthesis::SynthesisProgress& p) { bar.show(p); };
}

// Runs `work` and turns the library's exceptions into exit statuses: a refused score, signal or
// analysis gives `refused`, an unusable file `bad_file`, a bad argument `bad_option`. The handlers
// are tried from the top, so the general std::invalid_argument stays last, where it can't hide a
// more specific type above it. An exception that matches no handler passes through unchanged.
void run_speech(const std::function<void()>& work) {
  try {
    work();
  } catch (const utterance::ScoreRefused& refusal) {
    throw CommandError(ExitCode::refused, messages::synthesis_refused(refusal.what()));
  } catch (const synthesis::SynthesisError& unstable) {
    // A signal that is not finite is refused, so nothing is written.
    throw CommandError(ExitCode::refused, messages::synthesis_refused(unstable.what()));
  } catch (const analysis::AnalysisError& refusal) {
    throw CommandError(ExitCode::refused, messages::analysis_refused(refusal.explanation()));
  } catch (const utterance::ScoreFormatError& error) {
    throw CommandError(ExitCode::bad_file, error.what());
  } catch (const utterance::ScoreFileError& error) {
    throw CommandError(ExitCode::bad_file, error.what());
  } catch (const utterance::PresetsFileError& error) {
    throw CommandError(ExitCode::bad_file, error.what());
  } catch (const utterance::PhonemesFileError& error) {
    throw CommandError(ExitCode::bad_file, error.what());
  } catch (const utterance::NasalTractFileError& error) {
    throw CommandError(ExitCode::bad_file, error.what());
  } catch (const utterance::SpeakerFileError& error) {
    throw CommandError(ExitCode::bad_file, error.what());
  } catch (const utterance::EnglishDataError& error) {
    throw CommandError(ExitCode::bad_file, error.what());
  } catch (const utterance::ProsodyFileError& error) {
    throw CommandError(ExitCode::bad_file, error.what());
  } catch (const std::invalid_argument& error) {
    throw CommandError(ExitCode::bad_option, error.what());
  }
}

// Warnings come first, then the file, then the line saying so; if the writing throws, that line
// isn't printed. --quiet silences only that line, not the warnings.
void write_signal(const std::vector<float>& signal, bool silent, const SoundOptions& options,
                  CommandContext& context) {
  // Whatever isn't "float" becomes pcm16; the check on --format has already limited the text to
  // the two names.
  const SampleFormat format =
      options.format == "float" ? SampleFormat::float32 : SampleFormat::pcm16;
  if (silent) {
    context.err << messages::silent_signal << '\n';
  } else if (options.raw && format == SampleFormat::pcm16) {
    // Only raw pcm16 is counted: float samples can hold values beyond 1, and without --raw the
    // peak has been scaled. The comparison is strict, so of 0.5, -1.2 and 1.0 only -1.2 counts.
    const auto clipped = static_cast<std::size_t>(std::count_if(
        signal.begin(), signal.end(), [](float sample) { return std::abs(sample) > 1.0f; }));
    if (clipped > 0) context.err << messages::clipped_samples(clipped) << '\n';
  }
  write_wav(options.output, signal, options.rate_hz, format);
  if (!options.quiet) {
    context.out << messages::wrote_sound(options.output, signal.size(), options.rate_hz) << '\n';
  }
}

}  // namespace tractus::cli
