// Acoustic constants of a call and the ladder coefficients of its branches.
#pragma once

#include <span>

#include "analysis_types.hpp"

namespace tractus::analysis {

/// Smallest area (cm^2) and length (cm) of a section of the acoustic
/// model, so that no element divides by zero.
inline constexpr float smallest_size = 0.0001f;

/// An area or length raised to `smallest_size` when below it: x when
/// x >= smallest_size, otherwise (NaN included) smallest_size.
[[nodiscard]] float raise_to_smallest_size(float x);

/// The frequency-independent constants of the configuration words.
[[nodiscard]] DerivedConstants derive_constants(const AcousticConfig& config);

/// Radiation constants of an opening of `area` cm^2.
[[nodiscard]] Opening make_opening(const DerivedConstants& constants, const AcousticConfig& config,
                                   float area);

/// Fills the glottal list with the first `glottal.size()` sections of
/// `area_function` and the oral list with the rest in reverse order (lips
/// first), each area and length raised to the smallest size.
void split_sections(std::span<const TubeSection> area_function, std::span<TubeSection> glottal,
                    std::span<TubeSection> oral);

/// Fills the N + 1 ladder elements of N sections; the wall fields only when
/// `walls_on`. `elements` must be zero-filled.
void build_elements(std::span<const TubeSection> sections, std::span<TubeElement> elements,
                    const DerivedConstants& constants, bool walls_on);

/// Builds the workspace of one call: constants, the three branches and the
/// openings. With `nasal_tract` 1 `nasal_sections` must not be empty (the
/// caller refuses such a call); the workspace copies them and replaces the
/// area of the last by the nasal coupling area. The load of `Rad_boundary` 2
/// looks up `radiation_table`, which the workspace refers to without
/// copying, so it must outlive the evaluations up to the release (hence no
/// temporary).
void setup_acoustics(const AcousticConfig& config, std::span<const TubeSection> area_function,
                     std::span<const TubeSection> nasal_sections,
                     const RadiationTable& radiation_table, AcousticWorkspace& workspace);
void setup_acoustics(const AcousticConfig& config, std::span<const TubeSection> area_function,
                     std::span<const TubeSection> nasal_sections,
                     const RadiationTable&& radiation_table, AcousticWorkspace& workspace) = delete;

/// Empties the branches and lets go of the radiation table; the vectors keep
/// their capacity for the next call.
void release_acoustics(AcousticWorkspace& workspace);

}  // namespace tractus::analysis
