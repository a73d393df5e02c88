// The built-in constants of the synthesis: the physical constants of the
// network in CGS units, the rates, and the limits of the 32-bit indices.
#pragma once

#include <algorithm>

#include "tractus/synthesis.hpp"

namespace tractus::synthesis {

// Built-in constants, CGS units, held in single precision.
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
// The heat conduction of the air, as the analysis takes it, for the heat
// loss of the nasal passages.
inline constexpr float heat_conduction = 5.5e-05f;  // cal/(cm s K)
inline constexpr float specific_heat = 0.24f;       // cal/(g K)
inline constexpr float adiabatic_constant = 1.4f;
/// The nasal passages lose this many times the heat of a smooth tube
/// through their folded walls, as in the analysis.
inline constexpr float nasal_loss_factor = 50.0f;
/// The frequency at which the network takes that loss, Hz: a conductance
/// cannot follow its growth with the square root of the frequency, so it
/// holds the value where a nasal murmur has its energy.
inline constexpr double nasal_loss_frequency_hz = 500.0;
/// How long the nasal branch stays in the network after the port has shut,
/// ms: the time in which its sound dies away.
inline constexpr double nasal_decay_ms = 30.0;
/// The corners of the spectra of the noise sources under the Reynolds
/// law, Hz: the turbulence of a jet is strongest below a few kilohertz
/// and falls off above, so that the cavities in front of a source shape
/// what is heard (the short one of S high, the longer one of SH lower, none
/// in F and TH, whose noise comes out flat).
inline constexpr double aspiration_corner_hz = 2000.0;
inline constexpr double frication_corner_hz = 3000.0;
/// 3.141593 in single precision: the pi of the network.
inline constexpr float pi_f = 3.141593f;

/// Network steps per output sample.
inline constexpr int steps_per_sample = 3;

/// Whether a call may ask for the output rate `rate_hz`.
[[nodiscard]] constexpr bool rate_offered(int rate_hz) {
  return std::find(offered_rates_hz.begin(), offered_rates_hz.end(), rate_hz) !=
         offered_rates_hz.end();
}

/// The rate at which the network is stepped for an output rate, Hz. Every
/// value that depends on the rate is derived from the output rate of the
/// call: this, the samples per millisecond, the pulse periods, the progress
/// interval, and the coefficients of the network, the glottal smoothing and
/// the noise filters.
[[nodiscard]] constexpr float simulation_rate_at(int output_rate) {
  return static_cast<float>(steps_per_sample * output_rate);
}

/// Output samples per millisecond of breakpoint time at an output rate.
[[nodiscard]] constexpr double samples_per_ms_at(int output_rate) {
  return static_cast<double>(output_rate) * 0.001;
}
/// The same at the default output rate.
inline constexpr double samples_per_ms = samples_per_ms_at(output_rate_hz);

/// 2^31: the first value beyond the signed 32-bit sample indices.
inline constexpr double int32_limit = 2147483648.0;

/// The lung pressure in dyn/cm^2, the product of two single-precision values.
[[nodiscard]] inline double lung_pressure_cgs() {
  return static_cast<double>(lung_pressure) * static_cast<double>(pressure_unit);
}

}  // namespace tractus::synthesis
