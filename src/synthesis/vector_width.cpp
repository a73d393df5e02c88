#include "vector_width.hpp"

#if defined(__x86_64__) && defined(__GNUC__)
#include <cpuid.h>
#endif

namespace tractus::synthesis {

// Asked here rather than through the compiler's processor-model
// constructor, which would ask at the start of every program linked with
// this library, whether it synthesises or not. Defined here, not inline in
// the header: the answer kept in an inline function would be a symbol that
// the loader shares between modules and that keeps a MEX file loaded after
// `clear`, its state with it.
VectorWidth widest_vector_width() {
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

}  // namespace tractus::synthesis
