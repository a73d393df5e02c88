// Analysis of a recording of speech: samples at a rate in, one frame every
// 10 ms out, each with its F0 and voicing (autocorrelation candidates and
// the path of least cost through them), its formants F1-F4 with bandwidths
// (Burg LPC of the pre-emphasised signal resampled to twice a formant
// ceiling, tracked so that the formants stay continuous), its intensity,
// and a label: voiced, unvoiced noise (with the noise's spectral centroid)
// or silence. The core reads no file: a front end decodes the recording and
// passes its samples.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <limits>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace tractus::recording {

/// Time between the centres of two frames, s. Frame k covers
/// [k, k + 1) x frame_step_s of the recording and is centred in it.
inline constexpr double frame_step_s = 0.01;
/// Formants measured per frame.
inline constexpr int tracked_formant_count = 4;

/// The rates a recording may have, Hz.
inline constexpr int lowest_rate_hz = 8000;
inline constexpr int highest_rate_hz = 96000;
/// The shortest recording analysed (a few pitch periods of a low voice
/// around one frame), s.
inline constexpr double shortest_duration_s = 0.05;
/// The longest recording analysed, s (ten minutes).
inline constexpr double longest_duration_s = 600.0;
/// A recording whose loudest frame is quieter than this holds no sound:
/// dB re 2e-5, the samples read as pascals (full scale 1 is 94 dB).
inline constexpr double quietest_sound_db = 20.0;
/// A sample this close to full scale (magnitude 1) counts as clipped.
inline constexpr double clipping_level = 0.999;

/// A recording refused: its rate, length or samples are out of range, or it
/// holds nothing but silence. The message says which, with the limits.
class RecordingError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

enum class FrameLabel {
  silence,   ///< quieter than the silence threshold
  voiced,    ///< periodic: the F0 path is voiced here
  unvoiced,  ///< sound without a period: frication, aspiration, a burst
};

/// One 10 ms frame of a recording. Values a frame does not have are NaN.
struct RecordingFrame {
  double time_s = 0.0;  ///< centre of the frame
  FrameLabel label = FrameLabel::silence;
  double f0_hz = std::numeric_limits<double>::quiet_NaN();  ///< voiced frames
  /// Normalised autocorrelation at the period chosen (0..1); 0 unvoiced.
  double voicing_strength = 0.0;
  /// F1-F4 of every frame louder than silence, ascending; NaN where the
  /// tracker found none.
  std::array<double, tracked_formant_count> formants_hz{
      std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN(),
      std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()};
  std::array<double, tracked_formant_count> bandwidths_hz{
      std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN(),
      std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()};
  /// dB re 2e-5 of the samples read as pascals, over a window of 3.2
  /// periods of 100 Hz with the mean taken out.
  double intensity_db = 0.0;
  /// Unvoiced frames: the power-weighted mean frequency of the spectrum,
  /// up to half the rate.
  double noise_centroid_hz = std::numeric_limits<double>::quiet_NaN();
};

/// How a recording is analysed. The defaults are those phoneticians use for
/// speech.
struct RecordingSettings {
  double pitch_floor_hz = 75.0;     ///< lowest F0 sought; sets the window (3 periods)
  double pitch_ceiling_hz = 600.0;  ///< highest F0 sought
  /// Above this normalised autocorrelation a candidate may be voiced.
  double voicing_threshold = 0.45;
  /// A frame whose peak is below this share of the recording's peak leans
  /// toward unvoiced.
  double silence_threshold = 0.03;
  double octave_cost = 0.01;           ///< per octave, favours higher candidates
  double octave_jump_cost = 0.35;      ///< per octave of a jump between frames
  double voiced_unvoiced_cost = 0.14;  ///< per change between voiced and not
  /// The highest formant frequency sought, Hz; the signal is resampled to
  /// twice it. 0 chooses from the recording's median F0: 5000 Hz below
  /// 165 Hz (an adult male), 5500 Hz below 250 Hz, 6500 Hz above (a child).
  double formant_ceiling_hz = 0.0;
  int lpc_formants = 5;             ///< poles pairs of the LPC (its order is twice it)
  double formant_window_s = 0.025;  ///< effective length of the Gaussian window
  double pre_emphasis_from_hz = 50.0;
  /// A frame this far (dB) below the loudest is silence...
  double silence_range_db = 40.0;
  /// ...and so is one less than this far above the recording's noise floor
  /// (the intensity that 5% of the frames are below).
  double noise_floor_margin_db = 6.0;
};

/// The analysis of one recording.
struct RecordingAnalysis {
  int rate_hz = 0;
  double duration_s = 0.0;
  double formant_ceiling_hz = 0.0;  ///< the ceiling used
  double peak = 0.0;                ///< largest sample magnitude
  std::size_t clipped_samples = 0;  ///< samples at or above clipping_level
  std::vector<RecordingFrame> frames;
  /// What a user should know, one sentence each (a clipped recording).
  std::vector<std::string> warnings;
};

/// How far an analysis has come, in frames.
struct AnalysisProgress {
  std::size_t frames_done = 0;
  std::size_t total_frames = 0;
};
/// Receives progress reports; it may throw to end the call, and the
/// exception reaches the caller.
using AnalysisProgressCallback = std::function<void(const AnalysisProgress&)>;

/// The reason a recording of `sample_count` samples at `rate_hz` is refused
/// (rate or length out of range), or an empty string.
[[nodiscard]] std::string recording_refusal(std::size_t sample_count, int rate_hz);

/// Analyses `samples` (mono, full scale +-1) at `rate_hz`. Deterministic.
/// Throws RecordingError when the rate or length is out of range, a sample
/// is not finite, the settings are out of range, or no frame is louder than
/// quietest_sound_db; a clipped recording is analysed with a warning.
[[nodiscard]] RecordingAnalysis analyse_recording(std::span<const float> samples, int rate_hz,
                                                  const RecordingSettings& settings = {},
                                                  const AnalysisProgressCallback& progress = {});

/// A wide-band spectrogram of a recording, for drawing: the power of short
/// Gaussian-windowed stretches, in dB below the loudest cell.
struct Spectrogram {
  double time_step_s = 0.0;        ///< column j is centred at (j + 1/2) x time_step_s
  double frequency_step_hz = 0.0;  ///< row i is at i x frequency_step_hz, from 0 Hz
  std::size_t columns = 0;
  std::size_t rows = 0;
  /// Column after column, each from 0 Hz up: level of (row i, column j)
  /// at [j x rows + i], 0 dB at the loudest cell, at most
  /// spectrogram_floor_db below it.
  std::vector<float> levels_db;
};

/// The floor of a spectrogram's levels, dB below its loudest cell.
inline constexpr double spectrogram_floor_db = -70.0;

/// The spectrogram of `samples` at `rate_hz` up to `highest_hz` (at most
/// half the rate): a Gaussian window of 5 ms effective length (10 ms in
/// all, as a phonetician's wide-band spectrogram has it) every 5 ms, or
/// more sparsely so that there are at most `most_columns` columns; rows
/// about 20 Hz apart. Throws RecordingError for a recording
/// `recording_refusal` refuses, a sample that is not finite, a highest
/// frequency that is not above 0, or no column allowed.
[[nodiscard]] Spectrogram spectrogram(std::span<const float> samples, int rate_hz,
                                      double highest_hz, std::size_t most_columns = 2000);

/// The name of a label as tables show it: "voiced", "unvoiced", "silence".
[[nodiscard]] const char* label_name(FrameLabel label);

}  // namespace tractus::recording
