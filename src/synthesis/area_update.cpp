#include "area_update.hpp"

#include <cmath>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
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

bool section_value_increments(const float* now, const float* targets, float* increments,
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

bool advance_section_values(float* values, const float* increments, std::size_t count) {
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
      writable_section_values(state.section_increments), value_count(sections), steps);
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
  const bool changed =
      advance_section_values(writable_section_values(state.tract_sections),
                             section_values(std::span<const TubeSection>(state.section_increments)),
                             value_count(state.tract_sections));
  if (!changed) {
    // A section within rounding of its target can keep a nonzero increment
    // that no longer moves it. The same sums give the same sections at the
    // remaining steps of this output sample, so they rest too.
    state.tract_resting = true;
    state.sections_unchanged = true;
    return;
  }
  state.tract_elements_current = false;
  find_constriction(state.tract_sections, state.constriction);
}

void find_constriction(std::span<const TubeSection> sections, Constriction& constriction) {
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
