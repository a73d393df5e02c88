// Where an unvoiced frame narrows the tract: a noise is shaped by the
// cavity in front of the constriction that makes it, whose quarter-wave
// resonance sets the noise's spectral centroid.
#pragma once

#include <optional>
#include <vector>

namespace tractus::copy {

/// Below this spectral centroid a noise is the glottis' own (aspiration,
/// shaped by the whole tract's formants) and the tract stays open.
inline constexpr double glottal_noise_below_hz = 2000.0;

/// The centre (cm from the glottis) of the constriction behind a front
/// cavity of a quarter wavelength at `centroid_hz`, in a tract of
/// `length_cm` with a constriction `extent_cm` long; kept within the front
/// 45% of the tract. Nothing for glottal noise.
[[nodiscard]] std::optional<double> constriction_centre(double centroid_hz, double length_cm,
                                                        double extent_cm);

/// `areas` (equal sections of `dx` cm, glottis first) narrowed to
/// `area_cm2` over `extent_cm` around `centre_cm` and, tapering off over
/// 1.5 cm, beside it; a section already narrower keeps its area.
[[nodiscard]] std::vector<double> constricted_areas(std::vector<double> areas, double dx,
                                                    double centre_cm, double area_cm2,
                                                    double extent_cm);

}  // namespace tractus::copy
