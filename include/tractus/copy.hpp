// A copy of a recording: the recording's tracks (recording.hpp) turned into
// a score of the synthesis that speaks it again. The speaker (male, female
// or child) and the size of the talker's tract are found from the
// recording; the articulatory parameters of every voiced frame are fitted
// to its formants by the two-sided track fit; an unvoiced frame narrows the
// tract where its noise's spectrum says and opens the glottis; a silent
// frame closes it. F0 and intensity become TF0 and TAgP.
#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tractus/inversion.hpp"
#include "tractus/recording.hpp"
#include "tractus/score.hpp"
#include "tractus/size_fit.hpp"

namespace tractus::copy {

/// The speaker whose voice and model the copy uses: found from the
/// recording, or the one named.
enum class SpeakerChoice { automatic, male, female, child };

/// The speaker found from a recording: "male" below this median F0 (Hz)...
inline constexpr double male_f0_below_hz = 165.0;
/// ...else "child" at or above this median F0 and at most this size,
/// else "female".
inline constexpr double child_f0_from_hz = 200.0;
inline constexpr double child_size_at_most = 0.83;

/// Where the models of talkers of several sizes live below a data folder:
/// one folder each, holding data/speaker.json and the model files.
inline constexpr std::string_view size_models_folder = "data/sizes";

/// What a copy uses and how it fits.
struct CopySettings {
  SpeakerChoice speaker = SpeakerChoice::automatic;
  int sections = 17;  ///< tube sections of the score, 1..synthesis::max_sections
  recording::RecordingSettings analysis;
  /// The fit of the voiced frames. Its first frame's `speaker_size` is set
  /// by the copy to the model's size.
  inversion::TrackFitSettings fit = default_fit();
  /// Representative vowels the size fit uses, at most (1..20).
  int size_vowels = 4;
  /// The fit of each representative vowel with each model.
  inversion::FitSettings size_fit = default_size_fit();
  /// Threads of the size fit (0: one per core).
  std::size_t threads = 0;

  /// The track fit of a copy: a first-frame fit of 2 starts and 300
  /// analyses, 30 analyses a frame in the first pass, 25 in one more pass,
  /// at most 80 for the search again of a frame left far from its targets.
  [[nodiscard]] static inversion::TrackFitSettings default_fit();
  /// The fits of the size estimate: 2 starts, 200 analyses.
  [[nodiscard]] static inversion::FitSettings default_size_fit();
};

/// The stages of a copy, in order.
enum class CopyStage { analysis, speaker, fit, score };

/// How far a copy has come: the stage, and the steps of it done.
struct CopyProgress {
  CopyStage stage = CopyStage::analysis;
  std::size_t steps_done = 0;
  std::size_t total_steps = 0;
};

/// Receives progress reports during a copy. It may throw to end the call
/// (a front end does so when the user interrupts): the exception reaches
/// the caller of `copy_recording`, and nothing is left behind.
using CopyProgressCallback = std::function<void(const CopyProgress&)>;

/// A copy refused: a setting out of range, or a recording with nothing a
/// copy can speak. (A recording its analysis refuses throws
/// recording::RecordingError.)
class CopyError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

/// One 10 ms frame of the copy beside the recording's. Values a frame does
/// not have are NaN.
struct CopyFrame {
  double time_s = 0.0;
  recording::FrameLabel label = recording::FrameLabel::silence;
  double f0_hz = std::numeric_limits<double>::quiet_NaN();              ///< the recording's
  double intensity_db = 0.0;                                            ///< the recording's
  double noise_centroid_hz = std::numeric_limits<double>::quiet_NaN();  ///< the recording's
  std::array<double, recording::tracked_formant_count> recording_formants_hz{};
  /// Voiced frames: F1-F3 of the fitted articulation.
  std::array<double, inversion::fitted_formant_count> copy_formants_hz{};
  /// The fitted parameters of a voiced frame; elsewhere the articulation
  /// the frame's context gives it (between the voiced frames around it).
  inversion::Parameters parameters{};
  /// Unvoiced frames with an oral constriction: its centre, cm from the
  /// glottis; NaN where the noise is the glottis' own (aspiration).
  double constriction_cm = std::numeric_limits<double>::quiet_NaN();
  double slow_area_cm2 = 0.0;   ///< TAg0 of the frame
  double pulse_area_cm2 = 0.0;  ///< TAgP of the frame
};

struct CopyResult {
  /// The score that speaks the copy; `tractus synth` renders it. It lasts
  /// as long as the recording.
  utterance::Score score;
  std::string speaker;      ///< "male", "female" or "child"
  double size = 1.0;        ///< the talker's size found (or the speaker's)
  double model_size = 1.0;  ///< the size of the model the parameters are of
  /// The data folders of that model: an analysis with them draws the
  /// frames' parameters.
  std::vector<std::filesystem::path> model_folders;
  double formant_ceiling_hz = 0.0;  ///< of the recording's analysis
  double duration_s = 0.0;          ///< of the recording, and of the score
  std::vector<CopyFrame> frames;
  /// What a user should know, one sentence each: a clipped recording, a
  /// talker outside the models' sizes.
  std::vector<std::string> warnings;
};

/// The models of talkers of several sizes below the first of
/// `data_folders` that has a folder `data/sizes` with any (each folder
/// data/sizes/<name> with a data/speaker.json), by rising size; none when
/// no folder has one. Throws utterance::SpeakerFileError for a model whose
/// speaker file is malformed or is no regular file (a FIFO, a folder),
/// which is refused rather than passed over.
[[nodiscard]] std::vector<inversion::SizedModel> find_size_models(
    const std::vector<std::filesystem::path>& data_folders);

/// Copies `samples` (mono, full scale +-1) at `rate_hz` with the data of
/// `data_folders` (the speakers of data/speakers, the size models of
/// data/sizes and the phoneme table's glottal gestures). Deterministic: the
/// same samples and settings give the same copy, with any thread count. Throws
/// recording::RecordingError for a recording refused by its analysis
/// (rate, length, samples, silence only), CopyError for a recording with
/// no voiced frame to fit or a setting out of range, and the data files'
/// errors (utterance::SpeakerFileError, utterance::PhonemesFileError,
/// analysis::AnalysisError). What `progress` throws ends the call.
[[nodiscard]] CopyResult copy_recording(std::span<const float> samples, int rate_hz,
                                        const std::vector<std::filesystem::path>& data_folders,
                                        const CopySettings& settings = {},
                                        const CopyProgressCallback& progress = {});

/// The same from a recording already analysed.
[[nodiscard]] CopyResult copy_recording(const recording::RecordingAnalysis& analysis,
                                        const std::vector<std::filesystem::path>& data_folders,
                                        const CopySettings& settings = {},
                                        const CopyProgressCallback& progress = {});

/// The rate a copy of a recording at `recording_rate_hz` is spoken at, as
/// every front end renders it: the recording's where the synthesis offers
/// it (synthesis::offered_rates_hz), else the offered rate nearest to it
/// (the higher of two as near).
[[nodiscard]] int copy_rate_hz(int recording_rate_hz);

/// One column of a copy's frame table: its name and a value per frame,
/// NaN where a frame has none.
struct FrameColumn {
  std::string name;
  std::vector<double> values;
};

/// The columns of a copy's frame table that hold numbers, in the order of
/// frame_table_csv (which has the label after time_s): every front end's
/// table of frames under the same names.
[[nodiscard]] std::vector<FrameColumn> frame_columns(const CopyResult& copy);

/// The frame table of a copy as CSV, one line per frame after a header:
/// time_s, label, the recording's f0_hz, intensity_db, noise_centroid_hz
/// and F1_hz..F4_hz, the copy's copy_F1_hz..copy_F3_hz, the seven
/// parameters under their names (analysis::parameter_names),
/// constriction_cm, TAg0_cm2 and TAgP_cm2. Numbers are the shortest
/// decimals that read back as the same doubles; a value a frame does not
/// have (NaN) is an empty field.
[[nodiscard]] std::string frame_table_csv(const CopyResult& copy);

/// The name of the TextGrid tier of a copy's frame labels.
inline constexpr std::string_view label_tier_name = "labels";

/// The frame labels of a copy as a TextGrid (textgrid.hpp) over the
/// recording: one tier, label_tier_name, with an interval per run of frames
/// of one label ("voiced", "unvoiced", "silence"), each frame covering its
/// 10 ms and the last reaching the end of the recording.
[[nodiscard]] std::string labels_textgrid(const CopyResult& copy);

/// One recording of a batch: mono samples (full scale +-1) and their rate.
struct BatchRecording {
  std::span<const float> samples;
  int rate_hz = 0;
};

/// The copy of one recording of a batch, or the reason it was refused.
struct BatchCopy {
  std::optional<CopyResult> copy;
  std::string refusal;  ///< what recording::RecordingError or CopyError said; empty when copied
};

/// Called on the thread that waits for a batch every
/// batch::wait_poll_interval, with the number of copies finished. It may
/// throw to stop the batch: the copies under way end at their next step
/// and the exception reaches the caller.
using BatchWaitCallback = std::function<void(std::size_t copies_done, std::size_t total)>;

/// Copies every recording with the same data and settings, each on one of
/// `threads` workers (0: one per core). Each copy is the one copy_recording
/// gives on its own (a copy does not depend on its threads): the size fit
/// of a copy runs on its worker's thread alone unless the batch has a
/// single recording. A recording that its analysis or the copy refuses
/// gives its refusal and the others go on; any other failure (the data
/// files' errors, std::bad_alloc) ends the batch and reaches the caller
/// once every worker has stopped.
[[nodiscard]] std::vector<BatchCopy> copy_batch(
    std::span<const BatchRecording> recordings,
    const std::vector<std::filesystem::path>& data_folders, const CopySettings& settings = {},
    std::size_t threads = 0, const BatchWaitCallback& while_waiting = {});

/// The name of a speaker choice: "auto", "male", "female", "child".
[[nodiscard]] const char* speaker_choice_name(SpeakerChoice choice);
/// The choice of a name; nothing for another name.
[[nodiscard]] std::optional<SpeakerChoice> speaker_choice(std::string_view name);

}  // namespace tractus::copy
