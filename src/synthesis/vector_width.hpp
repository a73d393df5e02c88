// The vector instructions this processor runs, for the forms of the hot
// loops compiled for each width.
#pragma once

#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <cpuid.h>
#endif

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

namespace tractus::synthesis {

/// The widest VectorWidth this processor runs, asked of the processor (and
/// of the system, which must save the wider registers) at the first call.
/// Asked here rather than through the compiler's processor-model
/// constructor, which would ask at the start of every program linked with
/// this library, whether it synthesises or not.
[[nodiscard]] inline VectorWidth widest_vector_width() {
#if defined(__x86_64__) && defined(__GNUC__)
  static const VectorWidth widest = [] {
    unsigned a = 0;
    unsigned b = 0;
    unsigned c = 0;
    unsigned d = 0;
    if (__get_cpuid(1, &a, &b, &c, &d) == 0) return VectorWidth::standard;
    const bool osxsave = ((c >> 27) & 1u) != 0;
    const bool avx = ((c >> 28) & 1u) != 0;
    if (!osxsave || !avx) return VectorWidth::standard;
    unsigned state = 0;
    unsigned state_high = 0;
    __asm__("xgetbv" : "=a"(state), "=d"(state_high) : "c"(0));
    // The system saves the vector registers: those of 256 bits (bits 1, 2)
    // and those of 512 bits with their masks (bits 5, 6, 7).
    const bool saves_ymm = (state & 0x06u) == 0x06u;
    const bool saves_zmm = (state & 0xE6u) == 0xE6u;
    if (__get_cpuid_count(7, 0, &a, &b, &c, &d) == 0) return VectorWidth::standard;
    const bool avx2 = ((b >> 5) & 1u) != 0;
    const bool avx512f = ((b >> 16) & 1u) != 0;
    const bool avx512dq = ((b >> 17) & 1u) != 0;
    const bool avx512vl = ((b >> 31) & 1u) != 0;
    if (saves_zmm && avx512f && avx512dq && avx512vl) return VectorWidth::avx512;
    if (saves_ymm && avx2) return VectorWidth::avx2;
    return VectorWidth::standard;
  }();
  return widest;
#else
  return VectorWidth::standard;
#endif
}

/// Every width this processor runs, the standard one first.
[[nodiscard]] inline std::vector<VectorWidth> available_vector_widths() {
  std::vector<VectorWidth> widths{VectorWidth::standard};
  if (widest_vector_width() != VectorWidth::standard) widths.push_back(VectorWidth::avx2);
  if (widest_vector_width() == VectorWidth::avx512) widths.push_back(VectorWidth::avx512);
  return widths;
}

}  // namespace tractus::synthesis
