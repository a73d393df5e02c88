// Formant tracks from per-frame resonances: each frame's candidates assigned
// to F1-F4 so that the tracks keep near the resonances of a uniform tract,
// have narrow bandwidths and move little from frame to frame.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "burg_lpc.hpp"
#include "tractus/recording.hpp"

namespace tractus::recording {

/// F1-F4 of one frame; NaN where the frame had too few candidates.
struct TrackedFormants {
  std::array<Resonance, tracked_formant_count> formants{};
  std::array<bool, tracked_formant_count> found{};
};

/// Assigns the candidates of every frame; frames listed in `runs` as
/// [first, end) are tracked together, each run on its own. The reference
/// frequencies are those of a uniform tube whose fifth resonance lies at
/// `ceiling_hz`: (2i - 1) ceiling / 10 for formant i.
[[nodiscard]] std::vector<TrackedFormants> track_formants(
    const std::vector<std::vector<Resonance>>& candidates,
    const std::vector<std::array<std::size_t, 2>>& runs, double ceiling_hz);

}  // namespace tractus::recording
