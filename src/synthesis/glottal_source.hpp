// The glottal source: the slow glottal area plus one raised-cosine opening,
// cosine closing and closed phase per fundamental period, smoothed.
#pragma once

#include <cstdint>

#include "synthesis_types.hpp"

namespace tractus::synthesis {

/// The pulse value of the current output sample (cm^2); advances the
/// generator by one sample. A pending period above 0 starts a new pulse of
/// that many samples with `amplitude_in` as its peak and is reset to 0.
float glottal_pulse(GlottalPulse& pulse, float amplitude_in, std::int32_t& pending_period);

/// Decides whether a glottal pulse starts at output sample k: while the F0
/// track is in a kind-0 segment the next pulse waits for that segment's end;
/// when the next pulse is due its period, trunc(rate_hz / f0 + 0.5) samples
/// (0 if f0 is not positive or the period or next pulse time would not fit
/// 32 bits), becomes the pending period and moves the next pulse on.
void pulse_schedule(std::uint32_t k, float f0, const ControlTrack& f0_track,
                    std::int32_t& next_pulse, std::int32_t& pending_period,
                    int rate_hz = output_rate_hz);

/// The same for an F0 that is never held in a kind-0 segment (the controls
/// of a live synthesis): the next pulse is due when its time has come.
void pulse_schedule(std::uint32_t k, float f0, std::int32_t& next_pulse,
                    std::int32_t& pending_period, int rate_hz);

/// The smoothing of the glottal area at an output rate: at 10 kHz
/// 5/9 (pulse + slow area) + 4/9 previous; at other rates the pole that has
/// the same time constant, with unity gain at 0 Hz.
[[nodiscard]] GlottalSmoothing glottal_smoothing_at(int rate_hz);

/// One-pole smoothing of the glottal area with unity gain at 0 Hz.
[[nodiscard]] float smooth_glottal_area(float pulse, float slow_area, float previous_area,
                                        const GlottalSmoothing& smoothing = {});

/// The glottal area at output sample k (cm^2), from the three tracks, the
/// pulse schedule and the pulse generator; must be called for k = 0, 1, 2,
/// ... in order. Also kept in `source.area`.
float glottal_area_step(std::uint32_t k, GlottalSource& source);

/// True once both the slow-area and the pulse-amplitude track have reached
/// their last breakpoint: the sample just computed is the last of the call.
[[nodiscard]] bool glottal_tracks_ended(const GlottalSource& source);

}  // namespace tractus::synthesis
