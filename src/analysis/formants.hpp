// Formant search: an adaptive scan of the transfer-function level from 40 to
// 5000 Hz, peaks as formants, and -3 dB half-widths by interval halving.
#pragma once

#include <cmath>
#include <span>
#include <vector>

#include "analysis_types.hpp"
#include "numeric.hpp"

namespace tractus::analysis {

/// Results of one formant search. The vectors keep their capacity between
/// calls; `levels` grows with the scan.
struct FormantSearch {
  std::vector<float> levels;
  std::vector<float> scan_freqs;  ///< Hz of each level

  std::vector<float> formant_freqs;
  std::vector<float> amplitudes;
  std::vector<float> bandwidths;
};

inline constexpr float scan_start_hz = 40.0f;
inline constexpr float scan_end_hz = 5000.0f;

/// Level in dB of a magnitude, floored at -40 dB (magnitude 0.01).
inline double level_of(double magnitude) {
  return 20.0 * std::log10(magnitude > 0.01 ? magnitude : 0.01);
}

/// The half-width search on one side of a peak at `peak_hz`. `toward_lower`
/// selects the side below the peak. `interval` is the distance to the
/// neighbouring formant (or to 0 or 5000 Hz). Returns the -3 dB probe
/// half-width, or 0 when the first probe is still above the threshold (no
/// -3 dB point in the interval).
template <class LevelAt>
double half_width(LevelAt&& level_at, float peak_hz, float interval, float threshold,
                  bool toward_lower) {
  float step = to_float32(static_cast<double>(interval) * 0.5);
  float probe = toward_lower ? to_float32(static_cast<double>(peak_hz) - step)
                             : to_float32(static_cast<double>(step) + peak_hz);
  if (level_at(probe) > threshold) return 0.0;
  const double upper = static_cast<double>(threshold) + 0.5;
  const double lower = static_cast<double>(threshold) - 0.5;
  for (int moves = 0; moves < 20; ++moves) {
    step = to_float32(static_cast<double>(step) * 0.5);
    if (step < 0.5f) break;
    const double level = level_at(probe);
    double direction = 0.0;  // +1 away from the peak, -1 toward it
    if (level > upper) {
      direction = 1.0;
    } else if (level >= lower) {
      break;
    } else {
      direction = -1.0;
    }
    const double away = toward_lower ? -1.0 : 1.0;
    probe = to_float32(static_cast<double>(probe) + away * direction * step);
  }
  return toward_lower ? static_cast<double>(to_float32(static_cast<double>(peak_hz) - probe))
                      : static_cast<double>(probe) - peak_hz;
}

/// Runs the scan and the bandwidth search with `level_at(f)` giving the
/// level in dB (double) at a float32 frequency. At most `max_formants`
/// formants are kept; the scan always runs to 5000 Hz.
template <class LevelAt>
void search_formants(LevelAt&& level_at, int max_formants, FormantSearch& out) {
  out.levels.clear();
  out.scan_freqs.clear();
  out.formant_freqs.clear();
  out.amplitudes.clear();
  out.bandwidths.clear();
  const std::size_t capacity = max_formants > 0 ? static_cast<std::size_t>(max_formants) : 0;

  float f = scan_start_hz;
  float step = 40.0f;
  float two_back = 0.0f;
  float one_back = 0.0f;
  float one_back_hz = 0.0f;
  for (int i = 0; f <= scan_end_hz; ++i) {
    const double level = level_at(f);
    const float stored = to_float32(level);
    out.levels.push_back(stored);
    out.scan_freqs.push_back(f);
    if (i == 0) {
      two_back = stored;
    } else if (i == 1) {
      one_back = stored;
      one_back_hz = f;
    } else {
      // A peak: above the point before, not below the point after.
      if (two_back < one_back && !(one_back < level) && out.formant_freqs.size() < capacity) {
        out.formant_freqs.push_back(one_back_hz);
        out.amplitudes.push_back(one_back);
      }
      // Fine steps where the level changes fast, coarse where it is flat.
      if (std::fabs(level - one_back) > 1.0) {
        step = to_float32(static_cast<double>(step) - 8.0);
        if (!(step > 0.5f)) step = 0.5f;
      } else {
        step = to_float32(static_cast<double>(step) + 8.0);
        if (!(step < 40.0f)) step = 40.0f;
      }
      two_back = one_back;
      one_back = stored;
      one_back_hz = f;
    }
    f = to_float32(static_cast<double>(f) + step);
  }

  const std::size_t count = out.formant_freqs.size();
  for (std::size_t k = 0; k < count; ++k) {
    const float peak = out.formant_freqs[k];
    const float threshold = to_float32(static_cast<double>(out.amplitudes[k]) - 3.0);
    const float below =
        k == 0 ? peak : to_float32(static_cast<double>(peak) - out.formant_freqs[k - 1]);
    const float above = k + 1 == count
                            ? to_float32(static_cast<double>(scan_end_hz) - peak)
                            : to_float32(static_cast<double>(out.formant_freqs[k + 1]) - peak);
    double lower = half_width(level_at, peak, below, threshold, true);
    double upper = half_width(level_at, peak, above, threshold, false);
    // A side without a -3 dB point mirrors the other side.
    if (lower == 0.0) upper = 2.0 * upper;
    if (upper == 0.0) lower = 2.0 * lower;
    out.bandwidths.push_back(to_float32(lower + upper));
  }
}

/// The acoustic part of a call: setup, scan, bandwidths, release.
/// `radiation_table` is the load of `Rad_boundary` 2 (unused otherwise).
void find_formants(const AcousticConfig& config, std::span<const TubeSection> area_function,
                   std::span<const TubeSection> nasal_sections,
                   const RadiationTable& radiation_table, AcousticWorkspace& workspace,
                   FormantSearch& out);

}  // namespace tractus::analysis
