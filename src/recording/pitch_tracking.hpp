// F0 by autocorrelation: per frame the lags at which the windowed signal
// resembles itself most, as candidates with strengths, and the path through
// the candidates of all frames that holds strong candidates while jumping
// seldom between octaves or between voiced and unvoiced.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace tractus::recording {

struct PitchSettings {
  double floor_hz = 75.0;
  double ceiling_hz = 600.0;
  int max_candidates = 15;  ///< per frame, the unvoiced one included
  double voicing_threshold = 0.45;
  double silence_threshold = 0.03;
  double octave_cost = 0.01;
  double octave_jump_cost = 0.35;
  double voiced_unvoiced_cost = 0.14;
};

/// A possible F0 of a frame; 0 Hz is the frame unvoiced.
struct PitchCandidate {
  double frequency_hz = 0.0;
  double correlation = 0.0;  ///< normalised autocorrelation at its period
  double strength = 0.0;     ///< what the path gains by choosing it
};

/// The candidates of frames centred at (k + 1/2) x step_s, k from 0 to
/// frame_count - 1; the first of each frame is the unvoiced one.
[[nodiscard]] std::vector<std::vector<PitchCandidate>> pitch_candidates(
    std::span<const double> signal, double rate_hz, std::size_t frame_count, double step_s,
    const PitchSettings& settings);

/// The chosen candidate of every frame: the path of greatest total strength
/// less the costs of its jumps.
[[nodiscard]] std::vector<PitchCandidate> pitch_path(
    const std::vector<std::vector<PitchCandidate>>& candidates, const PitchSettings& settings);

}  // namespace tractus::recording
