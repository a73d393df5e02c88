// The coefficients derived from the built-in physical constants, and the
// elements of the ladder network computed from the current section lists.
#pragma once

#include <span>

#include "synthesis_types.hpp"

namespace tractus::synthesis {

/// The derived coefficients of an output rate, in double precision.
[[nodiscard]] DerivedCoefficients derive_coefficients(int output_rate = output_rate_hz);

enum class ChainKind { glottal, tract };

/// Fills the series fields of records 0..n and the shunt and wall fields of
/// records 1..n for a chain of n = sections.size() sections; records holds
/// n + 1 entries. No other field is touched.
template <Arithmetic arithmetic = Arithmetic::quick>
void compute_elements(ChainKind kind, const DerivedCoefficients& coefficients,
                      std::span<const TubeSection> sections, std::span<ElementRecord> records);

/// compute_elements for a chain of which only the first section changed
/// since its records were last computed: records 0 and 1, the only ones
/// that section enters, get what compute_elements gives them.
template <Arithmetic arithmetic = Arithmetic::quick>
void update_first_section_elements(ChainKind kind, const DerivedCoefficients& coefficients,
                                   std::span<const TubeSection> sections,
                                   std::span<ElementRecord> records);

/// Brings the tract elements up to date with the tract sections (all of
/// them when any moved; the series sums are rebuilt every time), then the
/// lip radiation load, which it writes into the diagonal of the radiation
/// row.
template <Arithmetic arithmetic = Arithmetic::quick>
void update_tract_elements(SimulationState& state);

/// The quick halves and the shunt and wall fields of the tract elements of
/// `sections`, section i into entry i + 1, and the series sums of entries
/// 0..n: exactly what compute_elements gives them one by one, in vectors of
/// `width` (one this processor runs).
void compute_section_batch(const DerivedCoefficients& coefficients,
                           std::span<const TubeSection> sections, TractElements& elements,
                           VectorWidth width = VectorWidth::standard);

/// Marks every section's elements as not yet computed.
void forget_section_elements(SimulationState& state);

}  // namespace tractus::synthesis
