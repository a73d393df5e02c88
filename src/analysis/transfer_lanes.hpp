// The transfer function at several frequencies at once: the quick form of
// `opening_response_with`, evaluated in vector lanes, one frequency per lane.
// Each evaluation is one long chain of dependent steps; side by side in the
// lanes of one register the chains of several frequencies advance together.
// Every lane takes the steps of the one-frequency evaluation, operation by
// operation in the same order, so each gives the same bits as that one.
#pragma once

#include <span>

#include "analysis_types.hpp"

namespace tractus::analysis {

/// Frequencies evaluated side by side.
inline constexpr std::size_t transfer_lane_count = 2;

/// The responses of the opening nodes (as `opening_response_with` in the
/// quick form gives them) at each of `freqs`, into `responses` (the same
/// size). Allocates nothing once the workspace has evaluated at its size.
void opening_responses(AcousticWorkspace& workspace, std::span<const float> freqs,
                       std::span<ComplexF> responses);

/// The levels in dB (`level_of` the magnitudes) at each of `freqs`, into
/// `levels` (the same size): what `level_of(evaluate_transfer(...))` gives
/// at each frequency.
void transfer_levels(AcousticWorkspace& workspace, std::span<const float> freqs,
                     std::span<double> levels);

}  // namespace tractus::analysis
