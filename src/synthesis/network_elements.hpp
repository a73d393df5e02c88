// The built-in physical constants of the synthesis, the coefficients
// derived from them, and the elements of the ladder network computed from
// the current section lists.
#pragma once

#include <span>

#include "synthesis_types.hpp"

namespace tractus::synthesis {

// Built-in constants, CGS units, held in single precision.
inline constexpr float simulation_rate = 30000.0f;  // Hz
inline constexpr float output_rate = 10000.0f;      // Hz
inline constexpr float air_density = 0.00114f;      // g/cm^3
inline constexpr float sound_velocity = 35000.0f;   // cm/s
inline constexpr float air_viscosity = 0.000186f;   // g/(cm s)
inline constexpr float wall_resi = 1600.0f;         // dyn s/cm^3 per unit wall area
inline constexpr float wall_mass = 1.5f;            // g/cm^2
inline constexpr float wall_comp = 300000.0f;       // dyn/cm^3
inline constexpr float glottis_depth = 0.3f;        // cm along the airflow
inline constexpr float glottis_slit_length = 1.2f;  // cm
inline constexpr float kinetic_coefficient = 1.42f;
inline constexpr float lung_pressure = 8.0f;     // cmH2O
inline constexpr float pressure_unit = 980.39f;  // dyn/cm^2 per cmH2O
inline constexpr float noise_gain = 1e-8f;
/// 3.141593 in single precision: the pi of the network.
inline constexpr float pi_f = 3.141593f;

/// The lung pressure in dyn/cm^2, the product of two single-precision values.
[[nodiscard]] inline double lung_pressure_cgs() {
  return static_cast<double>(lung_pressure) * static_cast<double>(pressure_unit);
}

/// The derived coefficients, in double precision.
[[nodiscard]] DerivedCoefficients derive_coefficients();

enum class ChainKind { glottal, tract };

/// Fills the series fields of records 0..n and the shunt and wall fields of
/// records 1..n for a chain of n = sections.size() sections; records holds
/// n + 1 entries. No other field is touched.
template <Arithmetic arithmetic = Arithmetic::quick>
void compute_elements(ChainKind kind, const DerivedCoefficients& coefficients,
                      std::span<const TubeSection> sections, std::span<ElementRecord> records);

/// Brings the tract elements up to date with the tract sections (only the
/// sections that moved are computed again; the series sums are rebuilt
/// every time), then the lip radiation load, which it writes into the
/// diagonal of the radiation row.
template <Arithmetic arithmetic = Arithmetic::quick>
void update_tract_elements(SimulationState& state);

/// The quick tract elements of batch.count sections, from their areas and
/// lengths: exactly what compute_elements gives them one by one.
void compute_section_batch(const DerivedCoefficients& coefficients, SectionBatch& batch);

/// The same with wider vectors; only where wide_section_batch_available().
void compute_section_batch_wide(const DerivedCoefficients& coefficients, SectionBatch& batch);

/// Whether this processor runs compute_section_batch_wide.
[[nodiscard]] bool wide_section_batch_available();

/// Marks every section's elements as not yet computed.
void forget_section_elements(SimulationState& state);

}  // namespace tractus::synthesis
