// From the outline to tube sections, and from those to the 17 sections of
// equal length that the acoustic model uses.
#pragma once

#include <span>

#include "analysis_types.hpp"

namespace tractus::analysis {

/// Centimetres per model unit: model_unit times 1.1, in float32.
inline constexpr float cm_per_unit = 0.55000001192092896f;

/// Euclidean distance of two points, in double precision.
[[nodiscard]] double point_distance(float x1, float y1, float x2, float y2);

/// One section per outline point: quadrilaterals between neighbouring
/// point pairs, then the two halves of the elliptic lip tube. Returns the
/// count, `outline.outline_point_count`.
int outline_to_sections(const Outline& outline, const ModelSpec& spec,
                        std::span<TubeSection, outline_capacity> sections);

/// Redistributes `input` into `output.size()` sections of equal length with
/// length-weighted mean areas; the last output section takes the area of the
/// last input section.
void resample_sections(std::span<const TubeSection> input, std::span<TubeSection> output);

/// Cuts the velopharyngeal port out of the area function: the port takes
/// `coupling_area` cm^2 from section `coupling_section`, the first in front
/// of the coupling point, and never more than that section has (a NaN
/// coupling area takes all of it). Returns the area the port took.
[[nodiscard]] float cut_nasal_coupling(std::span<TubeSection> area_function, int coupling_section,
                                       float coupling_area);

}  // namespace tractus::analysis
