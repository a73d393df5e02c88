// Formant search: an adaptive scan of the transfer-function level from 40 to
// 5000 Hz, peaks as formants, and -3 dB half-widths by interval halving.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <vector>

#include "analysis_types.hpp"
#include "numeric.hpp"

namespace tractus::analysis {

inline constexpr float scan_start_hz = 40.0f;
inline constexpr float scan_end_hz = 5000.0f;

/// Level in dB of a magnitude, floored at -40 dB (magnitude 0.01).
inline double level_of(double magnitude) {
  return 20.0 * std::log10(magnitude > 0.01 ? magnitude : 0.01);
}

/// The half-width search on one side of a peak at `peak_hz`, one probe at
/// a time: `probe()` is the frequency whose level `take` wants next.
/// `toward_lower` selects the side below the peak. `interval` is the
/// distance to the neighbouring formant (or to 0 or 5000 Hz). The result is
/// the -3 dB probe half-width, or 0 when the first probe is still above the
/// threshold (no -3 dB point in the interval). The probe moves by halving
/// steps, at most 20 times, until its level is within 0.5 dB of the
/// threshold or the step falls below 0.5 Hz.
class HalfWidthSearch {
 public:
  HalfWidthSearch(float peak_hz, float interval, float threshold, bool toward_lower)
      : peak_hz_(peak_hz),
        threshold_(threshold),
        toward_lower_(toward_lower),
        step_(to_float32(static_cast<double>(interval) * 0.5)),
        probe_(toward_lower ? to_float32(static_cast<double>(peak_hz) - step_)
                            : to_float32(static_cast<double>(step_) + peak_hz)) {}

  [[nodiscard]] bool finished() const { return finished_; }
  [[nodiscard]] float probe() const { return probe_; }

  /// The level at `probe()`.
  void take(double level) {
    if (!checked_) {
      checked_ = true;
      if (level > threshold_) {
        width_ = 0.0;
        finished_ = true;
        return;
      }
      // The first move looks at the same probe again.
      if (halve_step()) move(level);
      return;
    }
    move(level);
  }

  /// The half-width once finished.
  [[nodiscard]] double width() const { return width_; }

 private:
  // The next step, or the end of the search when it is too small.
  bool halve_step() {
    if (moves_ < 20) {
      step_ = to_float32(static_cast<double>(step_) * 0.5);
      if (!(step_ < 0.5f)) return true;
    }
    finish();
    return false;
  }
  void move(double level) {
    double direction = 0.0;  // +1 away from the peak, -1 toward it
    if (level > static_cast<double>(threshold_) + 0.5) {
      direction = 1.0;
    } else if (level >= static_cast<double>(threshold_) - 0.5) {
      finish();
      return;
    } else {
      direction = -1.0;
    }
    const double away = toward_lower_ ? -1.0 : 1.0;
    probe_ = to_float32(static_cast<double>(probe_) + away * direction * step_);
    ++moves_;
    halve_step();
  }
  void finish() {
    width_ = toward_lower_ ? static_cast<double>(to_float32(static_cast<double>(peak_hz_) - probe_))
                           : static_cast<double>(probe_) - peak_hz_;
    finished_ = true;
  }

  float peak_hz_;
  float threshold_;
  bool toward_lower_;
  float step_;
  float probe_;
  int moves_ = 0;
  bool checked_ = false;
  bool finished_ = false;
  double width_ = 0.0;
};

/// Results of one formant search. The vectors keep their capacity between
/// calls; `levels` grows with the scan.
struct FormantSearch {
  std::vector<float> levels;
  std::vector<float> scan_freqs;  ///< Hz of each level

  std::vector<float> formant_freqs;
  std::vector<float> amplitudes;
  std::vector<float> bandwidths;

  // Working storage of the half-width searches: two per formant, and the
  // probes asked for at once.
  std::vector<HalfWidthSearch> sides;
  std::vector<float> probe_freqs;
  std::vector<double> probe_levels;
  std::vector<std::size_t> asking;
};

/// The adaptive scan from 40 to 5000 Hz, one point at a time: `next_hz()` is
/// the frequency whose level `take` wants next. Fine steps where the level
/// changes fast, coarse where it is flat; a peak is a point above the point
/// before and not below the point after.
class AdaptiveScan {
 public:
  AdaptiveScan(FormantSearch& out, std::size_t capacity) : out_(out), capacity_(capacity) {}

  [[nodiscard]] bool finished() const { return !(f_ <= scan_end_hz); }
  [[nodiscard]] float next_hz() const { return f_; }

  /// The level at `next_hz()`.
  void take(double level) {
    const float stored = to_float32(level);
    out_.levels.push_back(stored);
    out_.scan_freqs.push_back(f_);
    if (index_ == 0) {
      two_back_ = stored;
    } else if (index_ == 1) {
      one_back_ = stored;
      one_back_hz_ = f_;
    } else {
      if (two_back_ < one_back_ && !(one_back_ < level) && out_.formant_freqs.size() < capacity_) {
        out_.formant_freqs.push_back(one_back_hz_);
        out_.amplitudes.push_back(one_back_);
      }
      step_ = next_step(step_, std::fabs(level - one_back_) > 1.0);
      two_back_ = one_back_;
      one_back_ = stored;
      one_back_hz_ = f_;
    }
    if (index_ > 0) slope_ = (level - last_level_) / (static_cast<double>(f_) - last_hz_);
    last_level_ = level;
    last_hz_ = f_;
    f_ = to_float32(static_cast<double>(f_) + step_);
    ++index_;
  }

  /// Up to `freqs.size()` points that the scan takes next if the level
  /// goes on with the slope of the last two points: the first is
  /// `next_hz()`, the others a guess. Returns how many it wrote.
  std::size_t guess_next(std::span<float> freqs) const {
    float f = f_;
    float step = step_;
    int index = index_;
    std::size_t count = 0;
    while (count < freqs.size() && f <= scan_end_hz) {
      freqs[count++] = f;
      if (index >= 2) step = next_step(step, std::fabs(slope_ * step) > 1.0);
      f = to_float32(static_cast<double>(f) + step);
      ++index;
    }
    return count;
  }

 private:
  static float next_step(float step, bool steep) {
    if (steep) {
      step = to_float32(static_cast<double>(step) - 8.0);
      return step > 0.5f ? step : 0.5f;
    }
    step = to_float32(static_cast<double>(step) + 8.0);
    return step < 40.0f ? step : 40.0f;
  }

  FormantSearch& out_;
  std::size_t capacity_;
  float f_ = scan_start_hz;
  float step_ = 40.0f;
  int index_ = 0;
  float two_back_ = 0.0f;
  float one_back_ = 0.0f;
  float one_back_hz_ = 0.0f;
  // The last level taken, its frequency and the slope (dB/Hz) up to it:
  // only for the guess.
  double last_level_ = 0.0;
  double last_hz_ = 0.0;
  double slope_ = 0.0;
};

/// Widest batch of scan points.
inline constexpr std::size_t widest_scan = 16;

/// Runs the scan and the bandwidth search with `levels_at(freqs, levels)`
/// giving the level in dB (double) at each float32 frequency of a span.
/// The scan asks for `scan_width` points at a time: the next point and a
/// guess at those after it, of which it keeps the ones it would have taken
/// (a level depends on its frequency alone, so which others were evaluated
/// changes nothing). The half-width searches of all formants ask together.
/// At most `max_formants` formants are kept; the scan always runs to
/// 5000 Hz.
template <class LevelsAt>
void search_formants_in_batches(LevelsAt&& levels_at, std::size_t scan_width, int max_formants,
                                FormantSearch& out) {
  out.levels.clear();
  out.scan_freqs.clear();
  out.formant_freqs.clear();
  out.amplitudes.clear();
  out.bandwidths.clear();
  const std::size_t capacity = max_formants > 0 ? static_cast<std::size_t>(max_formants) : 0;

  std::array<float, widest_scan> freqs{};
  std::array<double, widest_scan> levels{};
  scan_width = std::clamp<std::size_t>(scan_width, 1, widest_scan);
  AdaptiveScan scan(out, capacity);
  while (!scan.finished()) {
    const std::size_t count = scan.guess_next(std::span(freqs.data(), scan_width));
    levels_at(std::span<const float>(freqs.data(), count), std::span(levels.data(), count));
    for (std::size_t j = 0; j < count && freqs[j] == scan.next_hz(); ++j) scan.take(levels[j]);
  }

  const std::size_t count = out.formant_freqs.size();
  out.sides.clear();
  for (std::size_t k = 0; k < count; ++k) {
    const float peak = out.formant_freqs[k];
    const float threshold = to_float32(static_cast<double>(out.amplitudes[k]) - 3.0);
    const float below =
        k == 0 ? peak : to_float32(static_cast<double>(peak) - out.formant_freqs[k - 1]);
    const float above = k + 1 == count
                            ? to_float32(static_cast<double>(scan_end_hz) - peak)
                            : to_float32(static_cast<double>(out.formant_freqs[k + 1]) - peak);
    out.sides.emplace_back(peak, below, threshold, true);
    out.sides.emplace_back(peak, above, threshold, false);
  }
  for (;;) {
    out.probe_freqs.clear();
    out.asking.clear();
    for (std::size_t s = 0; s < out.sides.size(); ++s) {
      if (out.sides[s].finished()) continue;
      out.probe_freqs.push_back(out.sides[s].probe());
      out.asking.push_back(s);
    }
    if (out.asking.empty()) break;
    out.probe_levels.resize(out.asking.size());
    levels_at(std::span<const float>(out.probe_freqs), std::span(out.probe_levels));
    for (std::size_t j = 0; j < out.asking.size(); ++j) {
      out.sides[out.asking[j]].take(out.probe_levels[j]);
    }
  }
  for (std::size_t k = 0; k < count; ++k) {
    double lower = out.sides[2 * k].width();
    double upper = out.sides[2 * k + 1].width();
    // A side without a -3 dB point mirrors the other side.
    if (lower == 0.0) upper = 2.0 * upper;
    if (upper == 0.0) lower = 2.0 * lower;
    out.bandwidths.push_back(to_float32(lower + upper));
  }
}

/// The search with `level_at(f)` giving the level in dB (double) at a
/// float32 frequency, one point at a time: the scan evaluates exactly the
/// points it takes, in order.
template <class LevelAt>
void search_formants(LevelAt&& level_at, int max_formants, FormantSearch& out) {
  search_formants_in_batches(
      [&level_at](std::span<const float> freqs, std::span<double> levels) {
        for (std::size_t j = 0; j < freqs.size(); ++j) levels[j] = level_at(freqs[j]);
      },
      1, max_formants, out);
}

/// The acoustic part of a call: setup, scan, bandwidths, release.
/// `radiation_table` is the load of `Rad_boundary` 2 (unused otherwise).
void find_formants(const AcousticConfig& config, std::span<const TubeSection> area_function,
                   std::span<const TubeSection> nasal_sections,
                   const RadiationTable& radiation_table, AcousticWorkspace& workspace,
                   FormantSearch& out);

}  // namespace tractus::analysis
