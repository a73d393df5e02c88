#include "glottal_source.hpp"

#include <cmath>

#include "numeric.hpp"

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
    pulse.opening_length = truncate_to_int(period * opening_fraction);
    pulse.closing_length = truncate_to_int(period * closing_fraction);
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

}  // namespace tractus::synthesis
