// Breakpoint tracks evaluated once per output sample: the three scalar
// tracks and the area-function track.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "synthesis_types.hpp"

namespace tractus::synthesis {

/// The output sample on which a breakpoint time (ms) falls: truncated, so
/// that a time just below a sample boundary belongs to the sample before.
/// `per_ms` is the samples per millisecond of the output rate.
[[nodiscard]] double sample_position(float time_ms, double per_ms = samples_per_ms);
[[nodiscard]] std::int32_t sample_of_time(float time_ms, double per_ms = samples_per_ms);

/// The value of a scalar track at output sample k; must be called for
/// k = 0, 1, 2, ... in order (k = 0 starts the track).
float control_track_value(std::uint32_t k, ControlTrack& track);

/// Advances the area-function track to output sample k, writing
/// `target_sections` where the segment kind says so. Returns the noise
/// offset of the column taken at k when that column sets one (the last, if
/// two are taken), otherwise nothing. Same calling rule as
/// `control_track_value`.
[[nodiscard]] std::optional<std::int32_t> area_track_step(
    std::uint32_t k, AreaTrack& track, std::vector<TubeSection>& target_sections);

/// Half-cosine transition from -1 (a = -b) to 1 (a = 0) with a small ripple
/// of period trunc(0.2 b); 1 for b <= 0, no ripple when that period is 0.
[[nodiscard]] double transition_window(std::int32_t a, std::int32_t b);

}  // namespace tractus::synthesis
