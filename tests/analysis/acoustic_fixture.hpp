// The uniform tube used as the physics check of the acoustic modules:
// 17 sections of 5 cm^2, 17.5 cm in all.
#pragma once

#include <array>
#include <vector>

#include "analysis_types.hpp"

namespace tractus::analysis::testing {

inline std::array<TubeSection, area_function_size> uniform_tube(float area = 5.0f) {
  std::array<TubeSection, area_function_size> tube{};
  for (TubeSection& s : tube) s = {area, 17.5f / 17.0f};
  return tube;
}

/// An irregular tract of 17 cm: a narrow glottal end, a wide pharynx, a
/// tight constriction near the coupling point and an opening mouth.
inline std::array<TubeSection, area_function_size> irregular_tract() {
  constexpr float areas[area_function_size] = {0.3f, 1.2f, 2.5f, 4.0f, 6.1f,  7.5f,
                                               5.2f, 3.3f, 1.9f, 0.8f, 0.45f, 0.9f,
                                               2.2f, 3.7f, 5.9f, 4.4f, 2.1f};
  std::array<TubeSection, area_function_size> tract{};
  for (std::size_t k = 0; k < tract.size(); ++k) tract[k] = {areas[k], 0.6f + 0.05f * k};
  return tract;
}

/// A nasal tract of four 2.5 cm sections.
inline std::vector<TubeSection> small_nose() {
  return {{0.6f, 2.5f}, {1.2f, 2.5f}, {1.8f, 2.5f}, {1.0f, 2.5f}};
}

/// The radiation table of a setup whose radiation load is not the table.
inline const RadiationTable& no_radiation_table() {
  static const RadiationTable empty;
  return empty;
}

}  // namespace tractus::analysis::testing
