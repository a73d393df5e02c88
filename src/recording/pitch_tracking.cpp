/*
 * Estimates the fundamental frequency in two passes: pitch_candidates judges each frame alone, and
 * pitch_path then picks one candidate per frame by dynamic programming over the whole sequence. A
 * frame is cut out, freed of its mean, tapered and autocorrelated, and the peaks of the normalised
 * result become voiced candidates. The unvoiced candidate goes in first and unconditionally, so no
 * frame's list is empty, which pitch_path relies on. Strengths and jump costs share the scale of
 * the correlation, so changing one setting shifts its balance against the others.
 */
#include "pitch_tracking.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "spectrum.hpp"

namespace tractus::recording {

namespace {

// The window holds this many periods of the lowest F0 sought, enough for
// the autocorrelation at that period to rest on two full periods.
constexpr double periods_per_window = 3.0;

// The frame's samples around `centre_s`, zero outside the signal, with
// their mean taken out.
std::vector<double> frame_around(std::span<const double> signal, double rate_hz, double centre_s,
                                 std::size_t count) {
  std::vector<double> frame(count, 0.0);
  // May be negative near the start: at 16000 Hz, a centre of 0.005 s and 640 samples give 80 - 320
  // = -240, so the first 240 entries stay zero. The index is signed for that reason.
  const auto first = static_cast<std::ptrdiff_t>(
      std::llround(centre_s * rate_hz - 0.5 * static_cast<double>(count)));
  double sum = 0.0;
  std::size_t inside = 0;
  for (std::size_t n = 0; n < count; ++n) {
    const std::ptrdiff_t i = first + static_cast<std::ptrdiff_t>(n);
    if (i < 0 || i >= static_cast<std::ptrdiff_t>(signal.size())) continue;
    frame[n] = signal[static_cast<std::size_t>(i)];
    sum += frame[n];
    ++inside;
  }
  // Without this a frame wholly outside the signal would divide by zero.
  if (inside == 0) return frame;
  const double mean = sum / static_cast<double>(inside);
  // The mean comes off the real samples alone. Taking it from the padding too would turn the zeros
  // into a constant offset.
  for (std::size_t n = 0; n < count; ++n) {
    const std::ptrdiff_t i = first + static_cast<std::ptrdiff_t>(n);
    if (i >= 0 && i < static_cast<std::ptrdiff_t>(signal.size())) frame[n] -= mean;
  }
  return frame;
}

}  // namespace

std::vector<std::vector<PitchCandidate>> pitch_candidates(std::span<const double> signal,
                                                          double rate_hz, std::size_t frame_count,
                                                          double step_s,
                                                          const PitchSettings& settings) {
  const auto window_count =
      static_cast<std::size_t>(std::ceil(periods_per_window / settings.floor_hz * rate_hz));
  // A lag of window_count - 1 is the longest at which the window still overlaps itself.
  const auto max_lag =
      std::min(window_count - 1, static_cast<std::size_t>(std::ceil(rate_hz / settings.floor_hz)));
  // Rounded down, so the lag just short of the ceiling's period is searched as well: 16000 / 600 =
  // 26.7 gives 26, which is 615 Hz. The peak is tested against the ceiling again once its lag is
  // refined. The minimum of 2 keeps lag - 1 off the peak at lag 0.
  const auto min_lag =
      std::max<std::size_t>(2, static_cast<std::size_t>(std::floor(rate_hz / settings.ceiling_hz)));
  const std::vector<double> window = hann_window(window_count);
  // The window's own autocorrelation: dividing by it undoes the taper's
  // fall with lag, so that a periodic signal scores near 1 at its period.
  const std::vector<double> window_correlation = autocorrelation(window, max_lag + 1);

  // The peak of the whole signal is measured from its mean, as each frame's is from its own, so a
  // constant offset does not distort their ratio.
  double mean = 0.0;
  for (const double value : signal) mean += value;
  mean /= static_cast<double>(std::max<std::size_t>(signal.size(), 1));
  double global_peak = 0.0;
  for (const double value : signal) global_peak = std::max(global_peak, std::abs(value - mean));

  std::vector<std::vector<PitchCandidate>> frames(frame_count);
  for (std::size_t k = 0; k < frame_count; ++k) {
    std::vector<double> frame =
        frame_around(signal, rate_hz, (static_cast<double>(k) + 0.5) * step_s, window_count);
    // The peak is read before the taper is applied to the same sample, since the window would
    // lower it depending on where in the frame it falls.
    double local_peak = 0.0;
    for (std::size_t n = 0; n < window_count; ++n) {
      local_peak = std::max(local_peak, std::abs(frame[n]));
      frame[n] *= window[n];
    }
    // The unvoiced candidate is strong where the frame is quiet against the
    // loudest part of the recording.
    const double relative_peak = global_peak > 0.0 ? local_peak / global_peak : 0.0;
    PitchCandidate unvoiced;
    // With the defaults the silence term is 2 - relative_peak / 0.0207. A frame at 0.01 of the
    // global peak gets 0.45 + 1.52 = 1.97, more than a correlation can reach; from about 0.041
    // upwards the term is zero and the plain voicing threshold of 0.45 remains.
    unvoiced.strength = settings.voicing_threshold +
                        std::max(0.0, 2.0 - relative_peak / (settings.silence_threshold /
                                                             (1.0 + settings.voicing_threshold)));
    std::vector<PitchCandidate>& candidates = frames[k];
    candidates.push_back(unvoiced);
    if (local_peak == 0.0) continue;

    const std::vector<double> correlation_sums = autocorrelation(frame, max_lag + 1);
    if (!(correlation_sums[0] > 0.0)) continue;
    // One lag more than max_lag, because the peak test at max_lag reads its right neighbour.
    std::vector<double> r(max_lag + 2);
    for (std::size_t lag = 0; lag < r.size(); ++lag) {
      r[lag] = correlation_sums[lag] / correlation_sums[0] * window_correlation[0] /
               window_correlation[lag];
    }
    std::vector<PitchCandidate> voiced;
    for (std::size_t lag = min_lag; lag <= max_lag; ++lag) {
      // Strict on the left and not on the right, so two equal neighbours count as one peak, at the
      // first of them.
      if (!(r[lag] > r[lag - 1] && r[lag] >= r[lag + 1])) continue;
      // Half the threshold, not the whole: a weak peak may still win in pitch_path if its
      // neighbours in time support it.
      if (r[lag] < 0.5 * settings.voicing_threshold) continue;
      // The peak between the lags, by the parabola through the three.
      const double left = r[lag - 1];
      const double right = r[lag + 1];
      const double curvature = left - 2.0 * r[lag] + right;
      // The shift stays within half a lag. For values 0.7, 0.9, 0.9 the curvature is -0.2 and the
      // shift 0.5, midway between the equal two, with a height of 0.925.
      const double shift = curvature < 0.0 ? 0.5 * (left - right) / curvature : 0.0;
      double correlation = r[lag] - 0.25 * (left - right) * shift;
      // A peak above 1 comes from a rising amplitude; it is as unlike
      // perfect periodicity as its inverse.
      if (correlation > 1.0) correlation = 1.0 / correlation;
      PitchCandidate candidate;
      candidate.frequency_hz = rate_hz / (static_cast<double>(lag) + shift);
      if (candidate.frequency_hz > settings.ceiling_hz) continue;
      candidate.correlation = correlation;
      // The logarithm is negative above the floor, so higher candidates gain a little: at a floor
      // of 75 Hz, 150 Hz gains one octave_cost. This breaks the near tie between a period and its
      // multiples, which correlate about equally well, in favour of the shortest.
      candidate.strength = correlation - settings.octave_cost *
                                             std::log2(settings.floor_hz / candidate.frequency_hz);
      voiced.push_back(candidate);
    }
    std::sort(voiced.begin(), voiced.end(), [](const PitchCandidate& a, const PitchCandidate& b) {
      return a.strength > b.strength;
    });
    // The unvoiced candidate takes one of max_candidates, so 15 leaves 14 voiced. The clamp at 0
    // keeps a setting below 1 from becoming a huge unsigned count.
    const auto kept = std::min<std::size_t>(
        voiced.size(), static_cast<std::size_t>(std::max(settings.max_candidates - 1, 0)));
    candidates.insert(candidates.end(), voiced.begin(),
                      voiced.begin() + static_cast<std::ptrdiff_t>(kept));
  }
  return frames;
}

std::vector<PitchCandidate> pitch_path(const std::vector<std::vector<PitchCandidate>>& candidates,
                                       const PitchSettings& settings) {
  std::vector<PitchCandidate> path(candidates.size());
  // The code below reads the first and last frames, which an empty input lacks.
  if (candidates.empty()) return path;
  const auto transition = [&](const PitchCandidate& from, const PitchCandidate& to) {
    const bool from_voiced = from.frequency_hz > 0.0;
    const bool to_voiced = to.frequency_hz > 0.0;
    if (from_voiced != to_voiced) return settings.voiced_unvoiced_cost;
    // Two unvoiced frames must leave here, before their zero frequencies reach the division.
    if (!from_voiced) return 0.0;
    // The cost is the same up or down: 200 to 100 Hz is one octave and costs 0.35 by default. A
    // single frame that leaps an octave and back must therefore outweigh 0.70.
    return settings.octave_jump_cost * std::abs(std::log2(from.frequency_hz / to.frequency_hz));
  };
  // Best total up to each candidate of the frame, and where it came from.
  std::vector<std::vector<double>> best(candidates.size());
  std::vector<std::vector<std::size_t>> from(candidates.size());
  best[0].resize(candidates[0].size());
  from[0].assign(candidates[0].size(), 0);
  for (std::size_t c = 0; c < candidates[0].size(); ++c) best[0][c] = candidates[0][c].strength;
  for (std::size_t k = 1; k < candidates.size(); ++k) {
    best[k].assign(candidates[k].size(), -std::numeric_limits<double>::infinity());
    from[k].assign(candidates[k].size(), 0);
    for (std::size_t c = 0; c < candidates[k].size(); ++c) {
      // Each candidate keeps its best predecessor only, so the work grows with the frames times
      // the square of the candidates per frame. On a tie the earlier predecessor stays.
      for (std::size_t p = 0; p < candidates[k - 1].size(); ++p) {
        const double total = best[k - 1][p] - transition(candidates[k - 1][p], candidates[k][c]);
        if (total > best[k][c]) {
          best[k][c] = total;
          from[k][c] = p;
        }
      }
      best[k][c] += candidates[k][c].strength;
    }
  }
  std::size_t chosen = static_cast<std::size_t>(
      std::max_element(best.back().begin(), best.back().end()) - best.back().begin());
  // The path is read backwards: from[k] holds an index into frame k - 1, so the candidate must be
  // stored before `chosen` is replaced. At k = 0 the stored zeros are read but no longer used.
  for (std::size_t k = candidates.size(); k-- > 0;) {
    path[k] = candidates[k][chosen];
    chosen = from[k][chosen];
  }
  return path;
}

}  // namespace tractus::recording
