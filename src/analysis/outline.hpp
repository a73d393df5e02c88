// The semipolar grid of measuring lines and the mid-sagittal outline of the
// tract drawn on it from the articulatory parameters.
#pragma once

#include <array>
#include <span>

#include "analysis_types.hpp"

namespace tractus::analysis {

/// Number of articulatory parameters (`AMpar`).
inline constexpr int articulatory_parameter_count = 7;
/// Length of every measuring line, model units (5 / model_unit).
inline constexpr float line_length = 10.0f;

/// Fills the grid from a normalised model.
void build_grid(const ModelSpec& spec, SemipolarGrid& grid);

/// Values of all variables of `group` for the parameter tuple `parameters`
/// (one per loading column); entries past the variable count are zero.
[[nodiscard]] std::array<float, tongue_variable_capacity> evaluate_group(
    const FactorGroup& group, std::span<const float> parameters);

/// Draws the outline of the tract for the seven parameters `AMpar`.
void build_outline(const ModelSpec& spec, const SemipolarGrid& grid,
                   const std::array<float, articulatory_parameter_count>& AMpar, Outline& outline);

}  // namespace tractus::analysis
