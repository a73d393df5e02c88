/*
 * Places a constriction from a noise's centroid, then narrows the tract's sections around it; both
 * work in cm from the glottis.
 */
#include "noise_constriction.hpp"

#include <algorithm>
#include <cmath>

namespace tractus::copy {

namespace {

// The speed of sound in the warm, moist air of the tract, cm/s, as the
// analysis takes it.
constexpr double sound_velocity = 35000.0;
constexpr double front_share = 0.45;
constexpr double taper_cm = 1.5;

}  // namespace

// At 5000 Hz the front cavity is 35000 / 20000 = 1.75 cm; in a 17 cm tract with a 1.5 cm extent
// the centre lies at 17 - 1.75 - 0.75 = 14.5 cm.
std::optional<double> constriction_centre(double centroid_hz, double length_cm, double extent_cm) {
  // Negated so that a NaN centroid also gives nothing.
  if (!(centroid_hz >= glottal_noise_below_hz)) return std::nullopt;
  const double front_cavity = sound_velocity / (4.0 * centroid_hz);
  const double centre = length_cm - front_cavity - 0.5 * extent_cm;
  return std::clamp(centre, (1.0 - front_share) * length_cm, length_cm - 0.5 * extent_cm);
}

std::vector<double> constricted_areas(std::vector<double> areas, double dx, double centre_cm,
                                      double area_cm2, double extent_cm) {
  const double half_extent = 0.5 * extent_cm;
  for (std::size_t j = 0; j < areas.size(); ++j) {
    const double x = (static_cast<double>(j) + 0.5) * dx;
    const double outside = std::abs(x - centre_cm) - half_extent;
    // Halfway along the taper, 0.75 cm outside, a 3 cm^2 section is limited to 0.15 + 2.85 * 0.5 =
    // 1.575 cm^2.
    const double limit = outside <= 0.0
                             ? area_cm2
                             : area_cm2 + (areas[j] - area_cm2) * std::min(1.0, outside / taper_cm);
    areas[j] = std::min(areas[j], limit);
  }
  return areas;
}

}  // namespace tractus::copy
