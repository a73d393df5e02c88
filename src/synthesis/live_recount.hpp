// The recount of a live synthesiser's sample indices, which it makes every
// 2^30 samples (6 hours at 48 kHz), made at once: a test shows that it
// changes no sample without rendering six hours.
#pragma once

#include "tractus/live_synthesis.hpp"

namespace tractus::synthesis {

/// Counts the samples of `live` afresh from the next one.
void recount_samples(LiveSynthesiser& live);

}  // namespace tractus::synthesis
