// The vector instructions this processor runs, for the forms of the hot
// loops compiled for each width.
#pragma once

#include <vector>

#include "synthesis_types.hpp"

// The target of a loop's AVX-512 form: the instruction set, with the
// compiler told to fill 512-bit registers, which it otherwise avoids. GCC
// takes the width in the target; clang, which refuses it there, by an
// attribute of its own.
#if defined(__clang__)
#define TRACTUS_AVX512_LOOP \
  __attribute__((target("avx512f,avx512dq,avx512vl"), min_vector_width(512)))
#else
#define TRACTUS_AVX512_LOOP \
  __attribute__((target("avx512f,avx512dq,avx512vl,prefer-vector-width=512")))
#endif

// Before a loop whose iterations read and write distinct elements: GCC
// vectorises it without testing at run time whether its arrays overlap.
// Clang gets no hint: asked to vectorise where the target has no vectors
// (the browser build), it fails the build.
#if defined(__clang__)
#define TRACTUS_INDEPENDENT_ITERATIONS
#else
#define TRACTUS_INDEPENDENT_ITERATIONS _Pragma("GCC ivdep")
#endif

namespace tractus::synthesis {

/// The widest VectorWidth this processor runs, asked of the processor (and
/// of the system, which must save the wider registers) at the first call.
[[nodiscard]] VectorWidth widest_vector_width();

/// Every width this processor runs, the standard one first.
[[nodiscard]] inline std::vector<VectorWidth> available_vector_widths() {
  std::vector<VectorWidth> widths{VectorWidth::standard};
  if (widest_vector_width() != VectorWidth::standard) widths.push_back(VectorWidth::avx2);
  if (widest_vector_width() == VectorWidth::avx512) widths.push_back(VectorWidth::avx512);
  return widths;
}

}  // namespace tractus::synthesis
