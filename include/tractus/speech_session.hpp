// Speaking, the one way every front end does it: the data folders shared by
// all speakers, each speaker's own in front of them, the speakers' data
// and nasal tracts read once, English text read and given its prosody, a
// request's options checked against the limits of speech, its score built
// and labelled and synthesised at the rate asked for, and the signal scaled
// for output.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tractus/presets.hpp"
#include "tractus/score.hpp"
#include "tractus/speakers.hpp"
#include "tractus/speech.hpp"
#include "tractus/speech_labels.hpp"
#include "tractus/synthesis.hpp"
#include "tractus/text_sink.hpp"

namespace tractus::utterance {

/// The rate of speech unless another is asked for, Hz: the noise of S and
/// SH lies largely above 5 kHz, where a lower rate would cut it off.
inline constexpr int say_rate_hz = 22050;

/// The options of `say`, under the names every front end gives them.
struct SayRequest {
  std::string phonemes;  ///< ARPAbet, as read_phonemes reads it
  /// English text (TextReader), timed and intoned by its prosody; given,
  /// the phonemes stay empty.
  std::optional<std::string> text;
  std::string speaker{speaker_names[0]};
  std::string voice = "modal";
  std::vector<F0Breakpoint> f0;  ///< empty: the speaker's declination
  double tempo = 1.0;
  double rate_hz = say_rate_hz;         ///< one of synthesis::offered_rates_hz
  double sections = default_sections;   ///< a whole number, 1 to synthesis::max_sections
  std::optional<double> vowel_ms;       ///< default: the phoneme table's; phonemes only
  std::optional<double> transition_ms;  ///< default: the phoneme table's
  bool raw = false;  ///< the radiated pressure as it is, not scaled to output_peak
};

/// The refusal of a `raw` that is no switch, in the words of every front
/// end; each takes true or false, and 1 or 0.
inline constexpr std::string_view raw_refusal = "raw must be true or false (or 1 or 0)";

/// The peak of a signal scaled for output (-0.9 dB), as every front end
/// writes and returns it unless raw is asked for.
inline constexpr float output_peak = 0.9f;

/// Scales `signal` so that its peak is output_peak. A silent signal (or
/// one that is not finite) is left as it is, and the answer is false.
bool scale_to_output_peak(std::span<float> signal);

/// The score of a request, with what it says.
struct LabelledScore {
  Score score;
  /// Every phoneme where the score has it, with its word.
  SpeechLabels labels;
  /// The phonemes spoken, each with its duration, as read_phonemes reads
  /// them back (write_timed_phonemes).
  std::string phonemes;
  /// The F0 contour spoken: the request's, or a text's prosody's; empty
  /// for the declination of phonemes.
  std::vector<F0Breakpoint> f0;
};

/// What `say` gives.
struct Speech {
  Score score;
  SpeechLabels labels;
  std::string phonemes;       ///< as LabelledScore::phonemes
  std::vector<float> signal;  ///< at rate_hz; scaled unless the request was raw
  int rate_hz = say_rate_hz;
  bool silent = false;  ///< the signal is silent, so it could not be scaled
};

/// The speakers of a set of shared data folders, and speech from them.
/// Each speaker's data files are read at its first use and kept: its
/// presets and phoneme table, the shapes of the vowels it has spoken and
/// its nasal tract. The pronouncing dictionary, the letter-to-sound rules
/// and the prosody model are read at the first text (from the speaker's
/// folders, then the shared ones) and kept, one copy of each file for every
/// speaker. A speaker whose files cannot be read is tried again at the
/// next use. One session may serve several threads at once; each
/// synthesis runs on a synthesiser of its own, so the same request always
/// gives the same signal.
class SpeechSession {
 public:
  /// `shared_data_folders` hold data/, tried in order: the male speaker's
  /// and the files every speaker shares (the phoneme table).
  explicit SpeechSession(std::vector<std::filesystem::path> shared_data_folders);
  ~SpeechSession();
  SpeechSession(const SpeechSession&) = delete;
  SpeechSession& operator=(const SpeechSession&) = delete;

  /// The speaker of `name` (see find_speaker). Throws UnknownSpeaker or
  /// SpeakerFileError.
  [[nodiscard]] SpeakerModel speaker(std::string_view name);

  /// The folders of the speaker's speech: its own, then the shared ones.
  [[nodiscard]] std::vector<std::filesystem::path> data_folders(std::string_view speaker);

  /// The speaker's presets. Throws as `speaker`, or PresetsFileError.
  [[nodiscard]] PresetTable presets(std::string_view speaker);

  /// How the speaker voices a vowel held on its own (held_voice): the
  /// modal voice of the phoneme table at its vocal fold length, over its
  /// declination. Throws as `speaker`, or PhonemesFileError.
  [[nodiscard]] HeldVoice held_voice(std::string_view speaker);

  /// Refuses (SpeechError) a request whose tempo, rate, sections, time per
  /// vowel or F0 lie outside the limits of speech, that gives both phonemes
  /// and text, or a time per vowel with text (whose prosody times every
  /// vowel), before any file is read. The transition's limit follows the
  /// time per vowel, which the phoneme table gives by default: `score`
  /// checks it.
  static void check(const SayRequest& request);

  /// The score of the request's phonemes or text by its speaker, with its
  /// labels. A text is read, timed and intoned by its prosody at the
  /// request's tempo, in the speaker's F0 range; the request's F0 replaces
  /// the prosody's contour. The analyses of new vowel shapes write their
  /// trace to `trace` and the data-file readers' messages to
  /// `process_output`. Throws SpeechError, TextError, UnknownPreset,
  /// UnknownSpeaker, SpeakerFileError, PresetsFileError,
  /// PhonemesFileError, EnglishDataError, ProsodyFileError or
  /// analysis::AnalysisError.
  [[nodiscard]] LabelledScore labelled_score(const SayRequest& request, TextSink& trace,
                                             TextSink& process_output);

  /// The score of labelled_score alone.
  [[nodiscard]] Score score(const SayRequest& request, TextSink& trace, TextSink& process_output);

  /// The signal of `score` at `rate_hz`, with the nasal tract of `speaker`
  /// where the velum opens the port; raw, as the synthesis gives it.
  /// `progress` is the synthesis' (it may throw to end the call). Throws
  /// ScoreRefused naming the column and the score's place of it,
  /// synthesis::SynthesisError for a network that diverged, or
  /// NasalTractFileError.
  [[nodiscard]] std::vector<float> synthesise(const Score& score, int rate_hz,
                                              std::string_view speaker = speaker_names[0],
                                              const synthesis::ProgressCallback& progress = {});

  /// The score of the request, its labels and its signal at the request's
  /// rate, scaled unless it is raw. Throws what `check`, `labelled_score`
  /// and `synthesise` throw.
  [[nodiscard]] Speech say(const SayRequest& request, TextSink& trace, TextSink& process_output,
                           const synthesis::ProgressCallback& progress = {});

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tractus::utterance
