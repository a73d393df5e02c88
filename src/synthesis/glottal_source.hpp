// The glottal pulse generator: one raised-cosine opening, cosine closing
// and closed phase per fundamental period.
#pragma once

#include <cstdint>

#include "synthesis_types.hpp"

namespace tractus::synthesis {

/// The pulse value of the current output sample (cm^2); advances the
/// generator by one sample. A pending period above 0 starts a new pulse of
/// that many samples with `amplitude_in` as its peak and is reset to 0.
float glottal_pulse(GlottalPulse& pulse, float amplitude_in, std::int32_t& pending_period);

}  // namespace tractus::synthesis
