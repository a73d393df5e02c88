#include "glottal_source.hpp"

#include <cmath>

#include "control_tracks.hpp"
#include "numeric.hpp"
#include "synthesis_constants.hpp"

namespace tractus::synthesis {
namespace {

// Fractions of the period taken by the opening and the closing phase.
constexpr float opening_fraction = 0.36f;
constexpr float closing_fraction = 0.26f;
// A little short of pi, so that the opening stops just below its peak.
constexpr double opening_angle = 3.1415;

}  // namespace

float glottal_pulse(GlottalPulse& pulse, float amplitude_in, std::int32_t& pending_period) {
  std::uint32_t n = pulse.counter;
  if (pending_period > 0) {
    const double period = pending_period;
    pulse.amplitude = amplitude_in;
    pulse.opening_length = truncate_in_range(period * opening_fraction);
    pulse.closing_length = truncate_in_range(period * closing_fraction);
    pulse.pulse_length = pulse.opening_length + pulse.closing_length;
    // Both are only used when their phase is not empty.
    pulse.pulse_phase_step =
        pulse.opening_length > 0 ? to_float32(opening_angle / pulse.opening_length) : 0.0f;
    pulse.closing_gain =
        pulse.closing_length > 0 && pulse.opening_length > 0
            ? to_float32(1.0 / (1.0 - std::cos(static_cast<double>(pulse.closing_length) *
                                               pulse.pulse_phase_step)))
            : 0.0f;
    pending_period = 0;
    n = 0;
  }
  const auto opening = static_cast<std::uint32_t>(pulse.opening_length);
  const auto length = static_cast<std::uint32_t>(pulse.pulse_length);
  float out = 0.0f;
  if (n < opening) {
    out = to_float32((1.0 - std::cos(static_cast<double>(n) * pulse.pulse_phase_step)) *
                     pulse.amplitude * 0.5);
  } else if (n < length) {
    const double gain = pulse.closing_gain;
    out = to_float32((std::cos(static_cast<double>(n - opening) * pulse.pulse_phase_step) * gain +
                      (1.0 - gain)) *
                     pulse.amplitude);
  }
  pulse.counter = n + 1;
  return out;
}

void pulse_schedule(std::uint32_t k, float f0, const ControlTrack& f0_track,
                    std::int32_t& next_pulse, std::int32_t& pending_period, int rate_hz) {
  if (f0_track.segment_kind == 0) next_pulse = f0_track.segment_end;
  pulse_schedule(k, f0, next_pulse, pending_period, rate_hz);
}

void pulse_schedule(std::uint32_t k, float f0, std::int32_t& next_pulse,
                    std::int32_t& pending_period, int rate_hz) {
  if (static_cast<std::int64_t>(next_pulse) != static_cast<std::int64_t>(k)) return;
  std::int32_t period = 0;
  if (f0 > 0.0f) {
    const double samples = static_cast<double>(rate_hz) / f0 + 0.5;
    // A period or a pulse time beyond 32 bits starts no pulse.
    if (samples < int32_limit && static_cast<double>(static_cast<std::int64_t>(next_pulse) +
                                                     truncate_in_range(samples)) < int32_limit) {
      period = truncate_in_range(samples);
    }
  }
  next_pulse += period;
  pending_period = period;
}

GlottalSmoothing glottal_smoothing_at(int rate_hz) {
  // The defaults are those of 10 kHz, exactly as the network has them.
  if (rate_hz == output_rate_hz) return {};
  const GlottalSmoothing reference;
  // The pole feedback * gain of 10 kHz, raised to the ratio of the sample
  // periods, gives the same decay per second; gain = 1 - pole keeps 0 Hz.
  const double pole =
      std::pow(reference.feedback * reference.gain, static_cast<double>(output_rate_hz) / rate_hz);
  return {pole / (1.0 - pole), 1.0 - pole};
}

float smooth_glottal_area(float pulse, float slow_area, float previous_area,
                          const GlottalSmoothing& smoothing) {
  return to_float32(
      ((static_cast<double>(pulse) + slow_area) + previous_area * smoothing.feedback) *
      smoothing.gain);
}

float glottal_area_step(std::uint32_t k, GlottalSource& source) {
  const float slow_area = control_track_value(k, source.slow_area);
  const float amplitude = control_track_value(k, source.pulse_amplitude);
  const float f0 = control_track_value(k, source.f0);
  pulse_schedule(k, f0, source.f0, source.next_pulse, source.pending_period, source.rate_hz);
  const float pulse_area = glottal_pulse(source.pulse, amplitude, source.pending_period);
  source.area = smooth_glottal_area(pulse_area, slow_area, source.area, source.smoothing);
  return source.area;
}

bool glottal_tracks_ended(const GlottalSource& source) {
  return source.slow_area.end_flag != 0 && source.pulse_amplitude.end_flag != 0;
}

}  // namespace tractus::synthesis
