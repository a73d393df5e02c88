#include "area_update.hpp"

#include <cmath>

#include "numeric.hpp"

namespace tractus::synthesis {
namespace {

// The glottis is a slit 0.3 cm deep along the airflow.
constexpr float glottis_length = 0.3f;
// No vocal-tract section is wider than this.
constexpr float widest_constriction = 100.0f;

}  // namespace

void load_sections(SimulationState& state, float glottal_area,
                   std::span<const TubeSection> target_sections) {
  state.glottis.area = area_floor(glottal_area);
  state.glottis.length = area_floor(glottis_length);
  state.tract_resting = false;
  state.tract_elements_current = false;
  for (std::size_t i = 0; i < state.tract_sections.size(); ++i) {
    state.tract_sections[i].area = area_floor(target_sections[i].area);
    state.tract_sections[i].length = area_floor(target_sections[i].length);
  }
}

void compute_increments(SimulationState& state, float glottal_area,
                        std::span<const TubeSection> target_sections) {
  const auto steps = static_cast<double>(static_cast<float>(state.coefficients.substeps));
  state.glottis_increment =
      to_float32((static_cast<double>(area_floor(glottal_area)) - state.glottis.area) / steps);
  // A section already at its target needs no division: its increment is
  // zero either way.
  const auto increment = [steps](float target, float now) {
    const double difference = static_cast<double>(area_floor(target)) - now;
    return difference == 0.0 ? 0.0f : to_float32(difference / steps);
  };
  bool resting = true;
  for (std::size_t i = 0; i < state.tract_sections.size(); ++i) {
    const TubeSection& now = state.tract_sections[i];
    const TubeSection change{increment(target_sections[i].area, now.area),
                             increment(target_sections[i].length, now.length)};
    state.section_increments[i] = change;
    resting = resting && change.area == 0.0f && change.length == 0.0f;
  }
  state.tract_resting = resting;
}

void advance_glottis(SimulationState& state) {
  state.glottis.area =
      area_floor(to_float32(static_cast<double>(state.glottis_increment) + state.glottis.area));
}

void advance_sections(SimulationState& state) {
  // Adding zero increments to floored sections gives them back unchanged,
  // and the constriction search then finds what it found before.
  state.sections_unchanged = state.tract_resting;
  if (state.tract_resting) return;
  bool changed = false;
  for (std::size_t i = 0; i < state.tract_sections.size(); ++i) {
    TubeSection& section = state.tract_sections[i];
    const TubeSection& increment = state.section_increments[i];
    const TubeSection before = section;
    section.area = area_floor(to_float32(static_cast<double>(increment.area) + section.area));
    section.length = area_floor(to_float32(static_cast<double>(increment.length) + section.length));
    changed = changed || section.area != before.area || section.length != before.length;
  }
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
