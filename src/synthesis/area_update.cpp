#include "area_update.hpp"

#include <array>
#include <cmath>
#include <type_traits>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "numeric.hpp"

namespace tractus::synthesis {
namespace {

// The glottis is a slit 0.3 cm deep along the airflow.
constexpr float glottis_length = 0.3f;
// No vocal-tract section is wider than this.
constexpr float widest_constriction = 100.0f;

// The areas and lengths of the sections one after the other, as they lie
// in a list of sections. Every one of them takes the same increment, sum
// and floor, so the updates run over this flat view, where neighbouring
// values share vector instructions.
static_assert(sizeof(TubeSection) == 2 * sizeof(float) && std::is_standard_layout_v<TubeSection>);

float* writable_section_values(std::span<TubeSection> sections) {
  return reinterpret_cast<float*>(sections.data());  // NOLINT(*-reinterpret-cast): see above
}

const float* section_values(std::span<const TubeSection> sections) {
  return reinterpret_cast<const float*>(sections.data());  // NOLINT(*-reinterpret-cast): see above
}

std::size_t value_count(std::span<const TubeSection> sections) { return 2 * sections.size(); }

}  // namespace

namespace {

bool standard_increments(const float* now, const float* targets, float* increments,
                         std::size_t count, double steps) {
  std::size_t k = 0;
  int moving = 0;
#if defined(__SSE2__)
  // Four values at a time in two double lanes each; every lane rounds as
  // the scalar form below does. A floored value is below the floor in
  // single precision exactly when it is below 0.001 in double: no single-
  // precision value lies between 0.001 and 0.001f.
  const __m128 floor_value = _mm_set1_ps(0.001f);
  const __m128d step_count = _mm_set1_pd(steps);
  for (; k + 4 <= count; k += 4) {
    const __m128 target = _mm_loadu_ps(targets + k);
    const __m128 below =
        _mm_or_ps(_mm_cmplt_ps(target, floor_value), _mm_cmpunord_ps(target, target));
    const __m128 floored = _mm_or_ps(_mm_and_ps(below, floor_value), _mm_andnot_ps(below, target));
    const __m128 current = _mm_loadu_ps(now + k);
    const __m128d low =
        _mm_div_pd(_mm_sub_pd(_mm_cvtps_pd(floored), _mm_cvtps_pd(current)), step_count);
    const __m128d high = _mm_div_pd(_mm_sub_pd(_mm_cvtps_pd(_mm_movehl_ps(floored, floored)),
                                               _mm_cvtps_pd(_mm_movehl_ps(current, current))),
                                    step_count);
    const __m128 increment = _mm_movelh_ps(_mm_cvtpd_ps(low), _mm_cvtpd_ps(high));
    _mm_storeu_ps(increments + k, increment);
    moving |= _mm_movemask_ps(_mm_cmpneq_ps(increment, _mm_setzero_ps()));
  }
#endif
  for (; k < count; ++k) {
    const float increment =
        to_float32((static_cast<double>(floor_section_value(targets[k])) - now[k]) / steps);
    increments[k] = increment;
    moving |= increment != 0.0f ? 1 : 0;
  }
  return moving != 0;
}

bool standard_advance(float* values, const float* increments, std::size_t count) {
  std::size_t k = 0;
  int changed = 0;
#if defined(__SSE2__)
  // As above, four values at a time.
  const __m128 floor_value = _mm_set1_ps(0.001f);
  for (; k + 4 <= count; k += 4) {
    const __m128 before = _mm_loadu_ps(values + k);
    const __m128 increment = _mm_loadu_ps(increments + k);
    const __m128d low = _mm_add_pd(_mm_cvtps_pd(increment), _mm_cvtps_pd(before));
    const __m128d high = _mm_add_pd(_mm_cvtps_pd(_mm_movehl_ps(increment, increment)),
                                    _mm_cvtps_pd(_mm_movehl_ps(before, before)));
    const __m128 sum = _mm_movelh_ps(_mm_cvtpd_ps(low), _mm_cvtpd_ps(high));
    const __m128 below = _mm_or_ps(_mm_cmplt_ps(sum, floor_value), _mm_cmpunord_ps(sum, sum));
    const __m128 after = _mm_or_ps(_mm_and_ps(below, floor_value), _mm_andnot_ps(below, sum));
    _mm_storeu_ps(values + k, after);
    changed |= _mm_movemask_ps(_mm_cmpneq_ps(after, before));
  }
#endif
  for (; k < count; ++k) {
    const float before = values[k];
    const float after =
        floor_section_value(to_float32(static_cast<double>(increments[k]) + before));
    values[k] = after;
    changed |= after != before ? 1 : 0;
  }
  return changed != 0;
}

#if defined(__x86_64__) && defined(__GNUC__)
// The lanes of `count` - k values from k on, at most `lanes`.
template <typename Mask>
Mask tail_mask(std::size_t count, std::size_t k, std::size_t lanes) {
  return count - k >= lanes ? static_cast<Mask>(~Mask{0})
                            : static_cast<Mask>((Mask{1} << (count - k)) - 1);
}

// Eight values at a time in double lanes, as the standard form.
__attribute__((target("avx512f,avx512dq,avx512vl"))) bool avx512_increments(
    const float* now, const float* targets, float* increments, std::size_t count, double steps) {
  const __m256 floor_value = _mm256_set1_ps(smallest_section_value);
  const __m512d step_count = _mm512_set1_pd(steps);
  __mmask8 moving = 0;
  for (std::size_t k = 0; k < count; k += 8) {
    const auto lanes = tail_mask<__mmask8>(count, k, 8);
    const __m256 target = _mm256_maskz_loadu_ps(lanes, targets + k);
    const __mmask8 below = _mm256_cmp_ps_mask(target, floor_value, _CMP_NGE_UQ);
    const __m256 floored = _mm256_mask_blend_ps(below, target, floor_value);
    const __m256 current = _mm256_maskz_loadu_ps(lanes, now + k);
    const __m512d change = _mm512_div_pd(
        _mm512_sub_pd(_mm512_maskz_cvtps_pd(0xff, floored), _mm512_maskz_cvtps_pd(0xff, current)),
        step_count);
    const __m256 increment = _mm512_maskz_cvtpd_ps(0xff, change);
    _mm256_mask_storeu_ps(increments + k, lanes, increment);
    moving |= _mm256_mask_cmp_ps_mask(lanes, increment, _mm256_setzero_ps(), _CMP_NEQ_UQ);
  }
  return moving != 0;
}

// Sixteen values at a time, in single precision: the sum of two single-
// precision values rounded to single precision is their double sum rounded
// to single precision, since double precision has more than twice the bits
// of single precision and one more (rounding twice is then harmless), so
// the values are those of the standard form.
// The values of at most max_sections sections, sixteen to a vector.
struct ValueVectors {
  static constexpr std::size_t size = (2 * static_cast<std::size_t>(max_sections) + 15) / 16;
  __m512 vector[size];  // NOLINT(*-avoid-c-arrays): a vector type cannot be a template argument
};

// The smallest of sixteen values, none of them not a number.
__attribute__((target("avx512f,avx512dq,avx512vl"))) float smallest_lane(__m512 values) {
  const __m256 eight = _mm256_min_ps(_mm512_maskz_extractf32x8_ps(0xff, values, 0),
                                     _mm512_maskz_extractf32x8_ps(0xff, values, 1));
  const __m128 four = _mm_min_ps(_mm256_castps256_ps128(eight), _mm256_extractf128_ps(eight, 1));
  const __m128 two = _mm_min_ps(four, _mm_movehl_ps(four, four));
  return _mm_cvtss_f32(_mm_min_ss(two, _mm_shuffle_ps(two, two, 1)));
}

// The constriction of `count` values held sixteen to a vector (the values
// past the count zero): the smallest area of at most 100 cm^2, then the
// last section that has it.
__attribute__((target("avx512f,avx512dq,avx512vl"))) void constriction_of_vectors(
    const ValueVectors& vectors, std::size_t count, Constriction& constriction) {
  // The areas are the even values.
  constexpr __mmask16 areas = 0x5555;
  const std::size_t used = (count + 15) / 16;
  __m512 smallest = _mm512_set1_ps(widest_constriction);
  for (std::size_t v = 0; v < used; ++v) {
    const auto lanes = static_cast<__mmask16>(tail_mask<__mmask16>(count, 16 * v, 16) & areas);
    smallest = _mm512_mask_min_ps(smallest, lanes, smallest, vectors.vector[v]);
  }
  const float area = smallest_lane(smallest);
  constriction.area = area;
  const __m512 wanted = _mm512_set1_ps(area);
  for (std::size_t v = used; v-- > 0;) {
    const auto lanes = static_cast<__mmask16>(tail_mask<__mmask16>(count, 16 * v, 16) & areas);
    const __mmask16 equal = _mm512_mask_cmp_ps_mask(lanes, vectors.vector[v], wanted, _CMP_EQ_OQ);
    if (equal != 0) {
      const auto lane = static_cast<std::size_t>(31 - __builtin_clz(equal));
      alignas(64) std::array<float, 16> values{};
      _mm512_store_ps(values.data(), vectors.vector[v]);
      constriction.index = static_cast<std::int32_t>((16 * v + lane) / 2);
      constriction.length = values[lane + 1];
      return;
    }
  }
}

__attribute__((target("avx512f,avx512dq,avx512vl"))) void avx512_constriction(
    std::span<const TubeSection> sections, Constriction& constriction) {
  const float* values = section_values(sections);
  const std::size_t count = value_count(sections);
  ValueVectors vectors{};
  for (std::size_t v = 0; 16 * v < count; ++v) {
    vectors.vector[v] =
        _mm512_maskz_loadu_ps(tail_mask<__mmask16>(count, 16 * v, 16), values + 16 * v);
  }
  constriction_of_vectors(vectors, count, constriction);
}

// Sixteen values at a time, in single precision: the sum of two single-
// precision values rounded to single precision is their double sum rounded
// to single precision, since double precision has more than twice the bits
// of single precision and one more (rounding twice is then harmless), so
// the values are those of the standard form. When any changed, the
// constriction is searched in the new values, as they are still at hand.
__attribute__((target("avx512f,avx512dq,avx512vl"))) bool avx512_advance(
    float* values, const float* increments, std::size_t count, Constriction* constriction) {
  const __m512 floor_value = _mm512_set1_ps(smallest_section_value);
  ValueVectors vectors{};
  __mmask16 changed = 0;
  for (std::size_t v = 0; 16 * v < count; ++v) {
    const auto lanes = tail_mask<__mmask16>(count, 16 * v, 16);
    const __m512 before = _mm512_maskz_loadu_ps(lanes, values + 16 * v);
    const __m512 sum = _mm512_add_ps(_mm512_maskz_loadu_ps(lanes, increments + 16 * v), before);
    const __mmask16 below = _mm512_cmp_ps_mask(sum, floor_value, _CMP_NGE_UQ);
    const __m512 after = _mm512_mask_blend_ps(below, sum, floor_value);
    _mm512_mask_storeu_ps(values + 16 * v, lanes, after);
    changed |= _mm512_mask_cmp_ps_mask(lanes, after, before, _CMP_NEQ_UQ);
    vectors.vector[v] = after;
  }
  if (changed != 0 && constriction != nullptr) {
    constriction_of_vectors(vectors, count, *constriction);
  }
  return changed != 0;
}
#endif

}  // namespace

bool section_value_increments(const float* now, const float* targets, float* increments,
                              std::size_t count, double steps, [[maybe_unused]] VectorWidth width) {
#if defined(__x86_64__) && defined(__GNUC__)
  if (width == VectorWidth::avx512)
    return avx512_increments(now, targets, increments, count, steps);
#endif
  return standard_increments(now, targets, increments, count, steps);
}

bool advance_section_values(float* values, const float* increments, std::size_t count,
                            [[maybe_unused]] VectorWidth width) {
#if defined(__x86_64__) && defined(__GNUC__)
  if (width == VectorWidth::avx512) return avx512_advance(values, increments, count, nullptr);
#endif
  return standard_advance(values, increments, count);
}

void load_sections(SimulationState& state, float glottal_area,
                   std::span<const TubeSection> target_sections) {
  state.glottis.area = floor_section_value(glottal_area);
  state.glottis.length = floor_section_value(glottis_length);
  state.tract_resting = false;
  state.tract_elements_current = false;
  for (std::size_t i = 0; i < state.tract_sections.size(); ++i) {
    state.tract_sections[i].area = floor_section_value(target_sections[i].area);
    state.tract_sections[i].length = floor_section_value(target_sections[i].length);
  }
}

void compute_increments(SimulationState& state, float glottal_area,
                        std::span<const TubeSection> target_sections) {
  const auto steps = static_cast<double>(static_cast<float>(state.coefficients.substeps));
  state.glottis_increment = to_float32(
      (static_cast<double>(floor_section_value(glottal_area)) - state.glottis.area) / steps);
  const std::span<const TubeSection> sections = state.tract_sections;
  const bool moving = section_value_increments(
      section_values(sections), section_values(target_sections.first(sections.size())),
      writable_section_values(state.section_increments), value_count(sections), steps,
      state.vector_width);
  state.tract_resting = !moving;
}

void advance_glottis(SimulationState& state) {
  state.glottis.area = floor_section_value(
      to_float32(static_cast<double>(state.glottis_increment) + state.glottis.area));
}

void advance_sections(SimulationState& state) {
  // Adding zero increments to floored sections gives them back unchanged,
  // and the constriction search then finds what it found before.
  state.sections_unchanged = state.tract_resting;
  if (state.tract_resting) return;
  float* values = writable_section_values(state.tract_sections);
  const float* increments = section_values(std::span<const TubeSection>(state.section_increments));
  const std::size_t count = value_count(state.tract_sections);
#if defined(__x86_64__) && defined(__GNUC__)
  if (state.vector_width == VectorWidth::avx512) {
    // The advance and the search in one, as find_constriction gives it.
    if (avx512_advance(values, increments, count, &state.constriction)) {
      state.tract_elements_current = false;
    } else {
      state.tract_resting = true;
      state.sections_unchanged = true;
    }
    return;
  }
#endif
  const bool changed = advance_section_values(values, increments, count, state.vector_width);
  if (!changed) {
    // A section within rounding of its target can keep a nonzero increment
    // that no longer moves it. The same sums give the same sections at the
    // remaining steps of this output sample, so they rest too.
    state.tract_resting = true;
    state.sections_unchanged = true;
    return;
  }
  state.tract_elements_current = false;
  find_constriction(state.tract_sections, state.constriction, state.vector_width);
}

void find_constriction(std::span<const TubeSection> sections, Constriction& constriction,
                       [[maybe_unused]] VectorWidth width) {
#if defined(__x86_64__) && defined(__GNUC__)
  if (width == VectorWidth::avx512 && !sections.empty()) {
    avx512_constriction(sections, constriction);
    return;
  }
#endif
  float smallest = widest_constriction;
  for (std::size_t i = 0; i < sections.size(); ++i) {
    if (!(sections[i].area > smallest)) {
      smallest = sections[i].area;
      constriction.index = static_cast<std::int32_t>(i);
      constriction.length = sections[i].length;
    }
  }
  constriction.area = smallest;
}

}  // namespace tractus::synthesis
