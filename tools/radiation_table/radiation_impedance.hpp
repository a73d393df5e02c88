// Radiation impedance of a rigid circular piston in an infinite baffle and
// the binary table of it that the analysis reads for its lip and nostril
// openings.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tractus::radiation_table {

/// Spacing of the tabulated ka values. The analysis reaches
/// ka = 2 sqrt(A pi) f / c; with f up to 5000 Hz, c = 35000 cm/s and
/// openings up to 20 cm^2 that is about 2.3. At a step of 0.01 the linear
/// interpolation is off from the formulas by about 1e-5 at most.
inline constexpr double table_step = 0.01;
/// Number of tabulated points: ka = 0.01 ... 5.00, more than twice the
/// largest ka of the analysis. Beyond the last point the lookup holds it.
inline constexpr int table_count = 500;

/// Struve function of order 1, H1(x), for x >= 0, from its integral form
/// H1(x) = (2x/pi) * integral_0^(pi/2) cos^2(t) sin(x sin t) dt.
[[nodiscard]] double struve_h1(double x);

/// Resistance divided by rho c / A: 1 - J1(2ka)/(ka); 0 at ka = 0.
[[nodiscard]] double piston_resistance(double ka);

/// Reactance divided by rho c / A: H1(2ka)/(ka); 0 at ka = 0.
[[nodiscard]] double piston_reactance(double ka);

/// The table as stored: the float32 step and, per point k = 0 .. count-1,
/// the values at ka = (k+1) * step (the float32 step widened to double).
struct RadiationTable {
  float step = 0.0f;
  std::vector<float> resistance;
  std::vector<float> reactance;
};

[[nodiscard]] RadiationTable make_radiation_table(double step, int count);

/// The file image, little-endian: float32 step, int32 count, the count
/// resistances, the count reactances; 8 + 8 count bytes, nothing else.
[[nodiscard]] std::string encode_radiation_table(const RadiationTable& table);

/// Writes the table of `table_step` and `table_count` to `path`. Returns
/// false when the file cannot be written.
[[nodiscard]] bool write_radiation_table(const std::filesystem::path& path);

}  // namespace tractus::radiation_table
