// The low-pass that takes the radiated signal from the simulation rate to
// the output rate.
#pragma once

#include <cstdint>

#include "synthesis_types.hpp"

namespace tractus::synthesis {

/// Computes the 51 taps of a Hamming-windowed ideal low-pass for the given
/// number of simulation steps per output sample, clears the delay line and
/// sets the write position to 0.
void design_decimation_filter(DecimationFilter& filter, std::int32_t substeps);

/// Stores x in the delay line; when emit is set returns the filter output
/// over the line (x included), otherwise returns x. Every vector width (one
/// the processor runs) gives the same output.
double decimation_filter(DecimationFilter& filter, bool emit, float x,
                         VectorWidth width = VectorWidth::standard);

}  // namespace tractus::synthesis
