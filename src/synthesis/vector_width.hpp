// The vector instructions this processor runs, for the forms of the hot
// loops compiled for each width.
#pragma once

#include <vector>

#include "synthesis_types.hpp"

namespace tractus::synthesis {

/// The widest VectorWidth this processor runs.
[[nodiscard]] inline VectorWidth widest_vector_width() {
#if defined(__x86_64__) && defined(__GNUC__)
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
      __builtin_cpu_supports("avx512vl")) {
    return VectorWidth::avx512;
  }
  if (__builtin_cpu_supports("avx2")) return VectorWidth::avx2;
#endif
  return VectorWidth::standard;
}

/// Every width this processor runs, the standard one first.
[[nodiscard]] inline std::vector<VectorWidth> available_vector_widths() {
  std::vector<VectorWidth> widths{VectorWidth::standard};
  if (widest_vector_width() != VectorWidth::standard) widths.push_back(VectorWidth::avx2);
  if (widest_vector_width() == VectorWidth::avx512) widths.push_back(VectorWidth::avx512);
  return widths;
}

}  // namespace tractus::synthesis
