// Moves the simulation's glottis and tract sections toward each output
// sample's targets in equal sub-steps, and finds the narrowest section.
#pragma once

#include <cmath>
#include <span>

#include "synthesis_types.hpp"

namespace tractus::synthesis {

/// The smallest area or length of a section (cm^2 or cm): a shut port or
/// tract section keeps this opening.
inline constexpr float smallest_section_value = 0.001f;

/// Holds an area or a length at or above 0.001 (cm^2 or cm); values that
/// are not numbers become 0.001 as well, so the network never divides by 0.
/// Inline: it guards every value of every section at every step.
[[nodiscard]] inline float floor_section_value(float value) {
  if (static_cast<double>(value) < 0.001 || std::isnan(value)) return smallest_section_value;
  return value;
}

/// Glottis and tract sections take the floored values of the targets.
void load_sections(SimulationState& state, float glottal_area,
                   std::span<const TubeSection> target_sections);

/// Per-step changes that bring the sections to the floored targets in
/// `substeps` simulation steps.
void compute_increments(SimulationState& state, float glottal_area,
                        std::span<const TubeSection> target_sections);

/// The per-step changes of `count` areas and lengths (laid out one after
/// the other) toward their floored targets in `steps` steps; true when any
/// change is not zero. Every vector width (one the processor runs) gives the
/// same values.
bool section_value_increments(const float* now, const float* targets, float* increments,
                              std::size_t count, double steps,
                              VectorWidth width = VectorWidth::standard);

/// One step of `count` areas and lengths, floored; true when any of them
/// changed. Every vector width gives the same values.
bool advance_section_values(float* values, const float* increments, std::size_t count,
                            VectorWidth width = VectorWidth::standard);

/// One step of the glottis toward its target.
void advance_glottis(SimulationState& state);

/// One step of every tract section toward its target, then the search for
/// the constriction.
void advance_sections(SimulationState& state);

/// The narrowest section of at most 100 cm^2; among equals the one nearest
/// the lips. With no such section the area becomes 100 and the index and
/// length stay those of the previous search. Every vector width gives the
/// same section.
void find_constriction(std::span<const TubeSection> sections, Constriction& constriction,
                       VectorWidth width = VectorWidth::standard);

}  // namespace tractus::synthesis
