// The analysis of a recording, in stages: the checks, the intensity (which
// finds the silences), the F0 path, the formant ceiling from the F0, the
// formants tracked over every stretch of sound, and the labels.
#include <algorithm>
#include <cmath>
#include <limits>

#include "burg_lpc.hpp"
#include "formant_tracking.hpp"
#include "frame_labels.hpp"
#include "intensity.hpp"
#include "messages.hpp"
#include "pitch_tracking.hpp"
#include "resampling.hpp"
#include "spectrum.hpp"
#include "tractus/recording.hpp"

namespace tractus::recording {

namespace {

constexpr double pi = 3.141592653589793;
// Marks the median of no values; comparisons with it are false, which chosen_ceiling builds on.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The formant ceilings the F0 chooses (see RecordingSettings).
constexpr double male_f0_below_hz = 165.0;
constexpr double adult_f0_below_hz = 250.0;
constexpr double male_ceiling_hz = 5000.0;
constexpr double female_ceiling_hz = 5500.0;
constexpr double child_ceiling_hz = 6500.0;
// Resonances this close to 0 Hz or to the ceiling are the filter's
// shaping of the spectrum's ends, not formants.
constexpr double resonance_margin_hz = 50.0;
// The window of the noise's spectrum: long enough to average a noise,
// short enough to stay within a fricative.
constexpr double centroid_window_s = 0.025;
constexpr double centroid_lowest_hz = 200.0;

// Throws at the first setting out of range. The conditions are written as the negation of what is
// allowed, so that a NaN, which fails every comparison, is refused too.
void check_settings(const RecordingSettings& s, int rate_hz) {
  const auto refuse = [](const char* name, const char* range, double value) {
    throw RecordingError(messages::setting_out_of_range(name, range, value));
  };
  if (!(s.pitch_floor_hz >= 20.0 && s.pitch_floor_hz <= 500.0)) {
    refuse("pitch_floor_hz", "within 20..500 Hz", s.pitch_floor_hz);
  }
  // A quarter of the rate leaves at least four samples in the shortest period, enough for
  // pitch_candidates to have neighbours on both sides of a peak. The check needs the rate to have
  // been accepted before.
  if (!(s.pitch_ceiling_hz > s.pitch_floor_hz && s.pitch_ceiling_hz <= 0.25 * rate_hz)) {
    refuse("pitch_ceiling_hz", "above the floor and at most a quarter of the rate",
           s.pitch_ceiling_hz);
  }
  for (const auto& [name, value] : {std::pair{"voicing_threshold", s.voicing_threshold},
                                    std::pair{"silence_threshold", s.silence_threshold}}) {
    if (!(value >= 0.0 && value <= 1.0)) refuse(name, "within 0..1", value);
  }
  for (const auto& [name, value] :
       {std::pair{"octave_cost", s.octave_cost}, std::pair{"octave_jump_cost", s.octave_jump_cost},
        std::pair{"voiced_unvoiced_cost", s.voiced_unvoiced_cost},
        std::pair{"pre_emphasis_from_hz", s.pre_emphasis_from_hz}}) {
    // The upper bound also keeps infinity out.
    if (!(value >= 0.0 && value <= 1e4)) refuse(name, "finite and at least 0", value);
  }
  // Exactly 0 means that chosen_ceiling decides from the F0.
  if (!(s.formant_ceiling_hz == 0.0 ||
        (s.formant_ceiling_hz >= 1000.0 && s.formant_ceiling_hz <= 20000.0))) {
    refuse("formant_ceiling_hz", "0 (chosen from the F0) or within 1000..20000 Hz",
           s.formant_ceiling_hz);
  }
  // The predictor gets two poles for each of these, so fewer than tracked_formant_count could not
  // supply a resonance for each tracked formant.
  if (!(s.lpc_formants >= tracked_formant_count && s.lpc_formants <= 10)) {
    refuse("lpc_formants", "within 4..10", s.lpc_formants);
  }
  if (!(s.formant_window_s >= 0.005 && s.formant_window_s <= 0.1)) {
    refuse("formant_window_s", "within 0.005..0.1 s", s.formant_window_s);
  }
  if (!(s.silence_range_db > 0.0 && s.silence_range_db <= 120.0)) {
    refuse("silence_range_db", "within 0..120 dB (above 0)", s.silence_range_db);
  }
  if (!(s.noise_floor_margin_db >= 0.0 && s.noise_floor_margin_db <= 60.0)) {
    refuse("noise_floor_margin_db", "within 0..60 dB", s.noise_floor_margin_db);
  }
}

// Takes its argument by value because nth_element reorders it. For an even count the upper of the
// two middle values is returned, not their mean: 100, 120, 200, 210 gives 200.
double median(std::vector<double> values) {
  if (values.empty()) return nan;
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

// A ceiling set by the caller wins over the F0. Otherwise 120 Hz gives 5000, 200 Hz gives 5500 and
// 250 Hz or more gives 6500. With no voiced frame the median is NaN, both comparisons fail and the
// result is 5000.
double chosen_ceiling(const RecordingSettings& settings, double median_f0_hz) {
  if (settings.formant_ceiling_hz > 0.0) return settings.formant_ceiling_hz;
  if (!(median_f0_hz >= adult_f0_below_hz)) {
    return median_f0_hz >= male_f0_below_hz ? female_ceiling_hz : male_ceiling_hz;
  }
  return child_ceiling_hz;
}

// The resonances of every frame by Burg LPC of the signal resampled to
// twice the ceiling and pre-emphasised, under a Gaussian window of twice
// the effective length.
std::vector<std::vector<Resonance>> formant_candidates(std::span<const double> signal,
                                                       double rate_hz, double ceiling_hz,
                                                       std::size_t frame_count,
                                                       const RecordingSettings& settings,
                                                       const std::vector<bool>& sounding) {
  // Twice the ceiling puts the Nyquist frequency at the ceiling, so the predictor's poles are
  // spent on the range in which formants are sought.
  const double analysis_rate = 2.0 * ceiling_hz;
  std::vector<double> resampled = resample(signal, rate_hz, analysis_rate);
  // Pre-emphasis lifts the spectrum by 6 dB an octave above the given
  // frequency, so that the predictor spends its poles on the upper formants
  // too rather than on the glottal source's fall.
  const double emphasis = std::exp(-2.0 * pi * settings.pre_emphasis_from_hz / analysis_rate);
  // Runs from the end down, since each step needs the previous sample still unfiltered. The first
  // sample has no predecessor and stays as it is.
  for (std::size_t i = resampled.size(); i-- > 1;) resampled[i] -= emphasis * resampled[i - 1];

  // For a formant_window_s of 0.025 and a ceiling of 5500 Hz this is 0.05 s at 11000 Hz, or 550
  // samples.
  const auto count =
      static_cast<std::size_t>(std::llround(2.0 * settings.formant_window_s * analysis_rate));
  const std::vector<double> window = gaussian_window(count);
  std::vector<std::vector<Resonance>> candidates(frame_count);
  std::vector<double> frame(count);
  for (std::size_t k = 0; k < frame_count; ++k) {
    // A silent frame keeps an empty list, so that index k means the same frame here as in the
    // intensities and the F0 path.
    if (!sounding[k]) continue;
    // Frame centres are the same times as in pitch_candidates, but counted in samples of the
    // resampled signal.
    const auto first = static_cast<std::ptrdiff_t>(
        std::llround((static_cast<double>(k) + 0.5) * frame_step_s * analysis_rate -
                     0.5 * static_cast<double>(count)));
    for (std::size_t n = 0; n < count; ++n) {
      const std::ptrdiff_t i = first + static_cast<std::ptrdiff_t>(n);
      frame[n] = i >= 0 && i < static_cast<std::ptrdiff_t>(resampled.size())
                     ? resampled[static_cast<std::size_t>(i)] * window[n]
                     : 0.0;
    }
    // A resonance is a conjugate pair of poles, hence the order of twice lpc_formants: 5 asks for
    // 10 coefficients.
    const std::vector<double> predictor = burg_coefficients(frame, 2 * settings.lpc_formants);
    const std::vector<Root> roots = predictor_roots(predictor);
    candidates[k] =
        resonances(roots, analysis_rate, resonance_margin_hz, ceiling_hz - resonance_margin_hz);
  }
  return candidates;
}

// The stretches of consecutive frames that sound, as [first, end).
std::vector<std::array<std::size_t, 2>> sounding_runs(const std::vector<bool>& sounding) {
  std::vector<std::array<std::size_t, 2>> runs;
  for (std::size_t k = 0; k < sounding.size(); ++k) {
    if (!sounding[k]) continue;
    // A run grows while its end equals k; a gap starts a new one. Flags 0 1 1 0 1 give [1, 3) and
    // [4, 5).
    if (runs.empty() || runs.back()[1] != k) {
      runs.push_back({k, k + 1});
    } else {
      runs.back()[1] = k + 1;
    }
  }
  return runs;
}

}  // namespace

// An empty string means the recording is accepted. It is shared by analyse_recording and
// spectrogram, so both refuse the same recordings. The rate is tested first because the duration
// divides by it.
std::string recording_refusal(std::size_t sample_count, int rate_hz) {
  if (rate_hz < lowest_rate_hz || rate_hz > highest_rate_hz) {
    return messages::rate_out_of_range(rate_hz);
  }
  const double duration = static_cast<double>(sample_count) / rate_hz;
  if (duration < shortest_duration_s) return messages::too_short(duration);
  if (duration > longest_duration_s) return messages::too_long(duration);
  return {};
}

const char* label_name(FrameLabel label) {
  switch (label) {
    case FrameLabel::voiced:
      return "voiced";
    case FrameLabel::unvoiced:
      return "unvoiced";
    // Leaves the switch for the return below it, which also covers a value outside the
    // enumeration, so the function has a result on every route.
    case FrameLabel::silence:
      break;
  }
  return "silence";
}

// Each stage feeds the next: the intensity decides which frames sound, those frames' F0 sets the
// formant ceiling, and the ceiling sets the rate at which formants are sought. The order cannot be
// changed without breaking that chain. All per-frame vectors have frame_count entries and share
// the index k. Refusals are thrown as RecordingError; clipping only adds a warning.
RecordingAnalysis analyse_recording(std::span<const float> samples, int rate_hz,
                                    const RecordingSettings& settings,
                                    const AnalysisProgressCallback& progress) {
  // Check the recording and the settings.
  if (const std::string refusal = recording_refusal(samples.size(), rate_hz); !refusal.empty()) {
    throw RecordingError(refusal);
  }
  check_settings(settings, rate_hz);
  RecordingAnalysis result;
  result.rate_hz = rate_hz;
  result.duration_s = static_cast<double>(samples.size()) / rate_hz;
  std::vector<double> signal(samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // Tested before the peak is updated, because a NaN would pass through std::max unnoticed and
    // then spoil the sums of every later stage.
    if (!std::isfinite(samples[i])) throw RecordingError(messages::sample_not_finite(i));
    signal[i] = samples[i];
    result.peak = std::max(result.peak, std::abs(signal[i]));
    if (std::abs(signal[i]) >= clipping_level) ++result.clipped_samples;
  }
  // Rounded down, so a remainder shorter than a step at the end gets no frame of its own.
  const auto frame_count = static_cast<std::size_t>(std::floor(result.duration_s / frame_step_s));
  const auto rate = static_cast<double>(rate_hz);
  // Every frame counts twice, once for the F0 and once for the formants. The callback is thus
  // called at the halfway mark and when the tracks are done, and an empty one is skipped.
  AnalysisProgress done{0, 2 * frame_count};
  const auto report = [&](std::size_t frames) {
    done.frames_done += frames;
    if (progress) progress(done);
  };

  // The intensity finds the silences.
  const std::vector<double> intensities = intensity_track(signal, rate, frame_count, frame_step_s);
  // Dereferencing the maximum needs at least one frame, so the shortest accepted duration must not
  // be less than frame_step_s.
  const double loudest = *std::max_element(intensities.begin(), intensities.end());
  if (!(loudest >= quietest_sound_db)) throw RecordingError(messages::silence_only(loudest));
  const double silence_below =
      silence_threshold_db(intensities, settings.silence_range_db, settings.noise_floor_margin_db);
  std::vector<bool> sounding(frame_count);
  for (std::size_t k = 0; k < frame_count; ++k) sounding[k] = intensities[k] >= silence_below;

  // The F0 path.
  PitchSettings pitch;
  // max_candidates is not taken from the recording's settings and keeps its default.
  pitch.floor_hz = settings.pitch_floor_hz;
  pitch.ceiling_hz = settings.pitch_ceiling_hz;
  pitch.voicing_threshold = settings.voicing_threshold;
  pitch.silence_threshold = settings.silence_threshold;
  pitch.octave_cost = settings.octave_cost;
  pitch.octave_jump_cost = settings.octave_jump_cost;
  pitch.voiced_unvoiced_cost = settings.voiced_unvoiced_cost;
  // Silent frames go through the search as well, so that the path stays one entry per frame; their
  // F0 is ignored below.
  const std::vector<PitchCandidate> path =
      pitch_path(pitch_candidates(signal, rate, frame_count, frame_step_s, pitch), pitch);
  report(frame_count);

  // The formants, with the ceiling the voice asks for.
  std::vector<double> voiced_f0;
  for (std::size_t k = 0; k < frame_count; ++k) {
    // An F0 found in a frame too quiet to sound would pull the median, and with it the ceiling, so
    // both conditions are needed.
    if (sounding[k] && path[k].frequency_hz > 0.0) voiced_f0.push_back(path[k].frequency_hz);
  }
  // No formant can be found above the recording's own Nyquist frequency. At 8000 Hz a chosen 5500
  // becomes 4000, and the analysis rate then equals the recording's, so resample returns the
  // signal unchanged. The value stored is the one used.
  result.formant_ceiling_hz = std::min(chosen_ceiling(settings, median(voiced_f0)), 0.5 * rate);
  const std::vector<std::vector<Resonance>> candidates =
      formant_candidates(signal, rate, result.formant_ceiling_hz, frame_count, settings, sounding);
  const std::vector<TrackedFormants> tracks =
      track_formants(candidates, sounding_runs(sounding), result.formant_ceiling_hz);
  report(frame_count);

  // Every frame's values and label.
  result.frames.resize(frame_count);
  for (std::size_t k = 0; k < frame_count; ++k) {
    RecordingFrame& frame = result.frames[k];
    frame.time_s = (static_cast<double>(k) + 0.5) * frame_step_s;
    frame.intensity_db = intensities[k];
    // A silent frame keeps the defaults of RecordingFrame apart from its time and intensity.
    if (!sounding[k]) continue;
    for (int i = 0; i < tracked_formant_count; ++i) {
      // A formant the tracker did not find keeps its default instead of a made-up frequency.
      if (!tracks[k].found[i]) continue;
      frame.formants_hz[i] = tracks[k].formants[i].frequency_hz;
      frame.bandwidths_hz[i] = tracks[k].formants[i].bandwidth_hz;
    }
    if (path[k].frequency_hz > 0.0) {
      frame.label = FrameLabel::voiced;
      frame.f0_hz = path[k].frequency_hz;
      // The correlation is reported, not the strength, which also contains the octave term and so
      // depends on the frequency.
      frame.voicing_strength = path[k].correlation;
    } else {
      frame.label = FrameLabel::unvoiced;
      // Measured on the original signal, not on the resampled one, so noise above the formant
      // ceiling still counts.
      frame.noise_centroid_hz =
          spectral_centroid(signal, rate, frame.time_s, centroid_window_s, centroid_lowest_hz);
    }
  }
  if (result.clipped_samples > 0) {
    result.warnings.push_back(messages::clipped(result.clipped_samples, samples.size()));
  }
  return result;
}

}  // namespace tractus::recording
