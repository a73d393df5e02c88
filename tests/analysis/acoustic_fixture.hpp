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

/// A nasal tract of four 2.5 cm sections.
inline std::vector<TubeSection> small_nose() {
  return {{0.6f, 2.5f}, {1.2f, 2.5f}, {1.8f, 2.5f}, {1.0f, 2.5f}};
}

}  // namespace tractus::analysis::testing
