#include "network_elements.hpp"

#include <cmath>

#include "numeric.hpp"
#include "synthesis_constants.hpp"
#include "vector_width.hpp"

namespace tractus::synthesis {
namespace {

// Multiples of pi_f, each as the double nearest to its single-precision
// product.
constexpr double eight_pi = 25.13274383544922;
constexpr double nine_pi_squared = 88.82645803569994;
constexpr double three_pi = 9.424778938293457;
constexpr double one_over_200_pi = 0.0015915492658458096;

}  // namespace

DerivedCoefficients derive_coefficients(int output_rate) {
  const float simulation_rate = simulation_rate_at(output_rate);
  DerivedCoefficients c;
  c.output_rate = output_rate;
  c.substeps = truncate_in_range(simulation_rate / static_cast<float>(output_rate));
  c.time_step = 1.0 / static_cast<double>(simulation_rate);
  const double two_over_t = 2.0 / c.time_step;
  const double half_t = c.time_step / 2.0;
  const double rho = air_density;
  // A wall of a circular tube of area A and length l has the lateral surface
  // 2 sqrt(pi A) l; this is the part that does not depend on the section.
  const double wall_surface_factor = 2.0 * std::sqrt(static_cast<double>(pi_f));
  c.kinetic_factor = rho * static_cast<double>(kinetic_coefficient);
  c.glottal_viscous_factor = static_cast<double>(air_viscosity) * glottis_depth *
                             glottis_slit_length * glottis_slit_length * 6.0;
  c.viscous_factor = static_cast<double>(air_viscosity) * eight_pi * 0.5;
  c.inductance_factor = rho * 0.5 * two_over_t;
  c.compliance_factor = two_over_t / (static_cast<double>(sound_velocity) * sound_velocity * rho);
  c.wall_resistance_factor = static_cast<double>(wall_resi) / wall_surface_factor;
  c.wall_mass_factor = static_cast<double>(wall_mass) * two_over_t / wall_surface_factor;
  c.wall_stiffness_factor = static_cast<double>(wall_comp) * half_t / wall_surface_factor;
  c.radiation_conductance_factor =
      nine_pi_squared / (static_cast<double>(sound_velocity) * rho * 128.0);
  c.radiation_inductance_factor =
      std::sqrt(static_cast<double>(pi_f)) * three_pi * half_t / (rho * 8.0);
  c.output_factor = rho * static_cast<double>(simulation_rate) * one_over_200_pi;
  return c;
}

namespace {

// The half-section series elements of one section.
struct SectionHalves {
  double resistance = 0.0;  // half the viscous resistance
  double inductance = 0.0;  // half the inertance, times 2/T
};

// The half-section series elements of one section; writes its shunt and
// wall elements into `node`, the record that holds the section's node.
template <Arithmetic arithmetic>
SectionHalves section_elements(ChainKind kind, const DerivedCoefficients& coefficients,
                               TubeSection section, ElementRecord& node) {
  const double area = section.area;
  const double length = section.length;
  SectionHalves halves;
  if (kind == ChainKind::glottal) {
    if constexpr (arithmetic == Arithmetic::quick) {
      // The square of a single-precision value is exact in double, so this
      // product is the cube rounded once; pow may differ from it in the
      // last bit.
      halves.resistance = coefficients.glottal_viscous_factor / (area * area * area);
    } else {
      halves.resistance = coefficients.glottal_viscous_factor / std::pow(area, 3.0);
    }
  } else {
    // A single-precision quotient of two single-precision values equals the
    // double quotient rounded to single precision, and is quicker.
    const double length_per_area = section.length / section.area;
    halves.resistance = length_per_area * coefficients.viscous_factor / area;
    halves.inductance = length_per_area * coefficients.inductance_factor;
  }
  node.shunt_capacitance = (area * length) * coefficients.compliance_factor;
  const double surface = std::sqrt(area) * length;
  if constexpr (arithmetic == Arithmetic::quick) {
    // One division by the wall surface instead of three: this changes the
    // wall elements only in their last bits.
    const double inverse_surface = 1.0 / surface;
    node.wall_resistance = coefficients.wall_resistance_factor * inverse_surface;
    node.wall_inertance = coefficients.wall_mass_factor * inverse_surface;
    node.wall_stiffness = coefficients.wall_stiffness_factor * inverse_surface;
  } else {
    node.wall_resistance = coefficients.wall_resistance_factor / surface;
    node.wall_inertance = coefficients.wall_mass_factor / surface;
    node.wall_stiffness = coefficients.wall_stiffness_factor / surface;
  }
  node.wall_admittance = 1.0 / (node.wall_stiffness + node.wall_resistance + node.wall_inertance);
  return halves;
}

// The series fields of the junctions of a chain, summed section by
// section: each junction joins the outlet half of one section and the inlet
// half of the next; the first has only an inlet half, the last only an
// outlet half.
class SeriesSum {
 public:
  // The junction before the next section.
  void add(const SectionHalves& halves, ElementRecord& junction) {
    junction.series_resistance = halves.resistance + previous_resistance_;
    junction.series_inductance = halves.inductance + previous_inductance_;
    previous_resistance_ = halves.resistance;
    previous_inductance_ = halves.inductance;
  }
  // The junction after the last section.
  void close(ElementRecord& outlet) const {
    outlet.series_resistance = previous_resistance_;
    outlet.series_inductance = previous_inductance_;
  }

 private:
  double previous_resistance_ = 0.0;
  double previous_inductance_ = 0.0;
};

}  // namespace

namespace {

// The body of every form of compute_section_batch; inlined into each, so
// that the compiler vectorises it for the instruction set of that form.
[[gnu::always_inline]] inline void section_batch_body(const DerivedCoefficients& coefficients,
                                                      std::span<const TubeSection> sections,
                                                      TractElements& elements) {
  // Locals, so that the compiler knows the stores below cannot change them.
  const double viscous_factor = coefficients.viscous_factor;
  const double inductance_factor = coefficients.inductance_factor;
  const double compliance_factor = coefficients.compliance_factor;
  const double wall_resistance_factor = coefficients.wall_resistance_factor;
  const double wall_mass_factor = coefficients.wall_mass_factor;
  const double wall_stiffness_factor = coefficients.wall_stiffness_factor;
  const TubeSection* section = sections.data();
  // The same operations in the same order as section_elements, one section
  // per vector lane; each lane rounds as the scalar operation does.
  for (std::size_t j = 0; j < sections.size(); ++j) {
    const double area = section[j].area;
    const double length = section[j].length;
    const std::size_t node = j + 1;
    // In single precision, as section_elements forms it.
    const double length_per_area = section[j].length / section[j].area;
    elements.half_resistance[node] = length_per_area * viscous_factor / area;
    elements.half_inductance[node] = length_per_area * inductance_factor;
    elements.shunt_capacitance[node] = (area * length) * compliance_factor;
    const double inverse_surface = 1.0 / (std::sqrt(area) * length);
    const double wall_resistance = wall_resistance_factor * inverse_surface;
    const double wall_inertance = wall_mass_factor * inverse_surface;
    const double wall_stiffness = wall_stiffness_factor * inverse_surface;
    elements.wall_resistance[node] = wall_resistance;
    elements.wall_inertance[node] = wall_inertance;
    elements.wall_stiffness[node] = wall_stiffness;
    elements.wall_admittance[node] = 1.0 / (wall_stiffness + wall_resistance + wall_inertance);
  }
}

// The series fields of records 0..n from the halves: each junction joins
// the outlet half of one section and the inlet half of the next, and the
// zero halves beyond the ends make the first and the last the half of one
// section alone (x + 0 is x for these positive values).
[[gnu::always_inline]] inline void sum_series_halves(TractElements& elements) {
  for (std::size_t i = 0; i < elements.records; ++i) {
    elements.series_resistance[i] = elements.half_resistance[i + 1] + elements.half_resistance[i];
    elements.series_inductance[i] = elements.half_inductance[i + 1] + elements.half_inductance[i];
  }
}

// The batch and the series sums, both in the vectors of the form they are
// inlined into.
[[gnu::always_inline]] inline void batch_and_sums(const DerivedCoefficients& coefficients,
                                                  std::span<const TubeSection> sections,
                                                  TractElements& elements) {
  section_batch_body(coefficients, sections, elements);
  sum_series_halves(elements);
}

#if defined(__x86_64__) && defined(__GNUC__)
// Four sections per instruction instead of two, then eight.
__attribute__((target("avx2"))) void batch_and_sums_avx2(const DerivedCoefficients& coefficients,
                                                         std::span<const TubeSection> sections,
                                                         TractElements& elements) {
  batch_and_sums(coefficients, sections, elements);
}

TRACTUS_AVX512_LOOP void batch_and_sums_avx512(const DerivedCoefficients& coefficients,
                                               std::span<const TubeSection> sections,
                                               TractElements& elements) {
  batch_and_sums(coefficients, sections, elements);
}
#endif

}  // namespace

void compute_section_batch(const DerivedCoefficients& coefficients,
                           std::span<const TubeSection> sections, TractElements& elements,
                           [[maybe_unused]] VectorWidth width) {
#if defined(__x86_64__) && defined(__GNUC__)
  if (width == VectorWidth::avx512) {
    batch_and_sums_avx512(coefficients, sections, elements);
    return;
  }
  if (width == VectorWidth::avx2) {
    batch_and_sums_avx2(coefficients, sections, elements);
    return;
  }
#endif
  batch_and_sums(coefficients, sections, elements);
}

template <Arithmetic arithmetic>
void compute_elements(ChainKind kind, const DerivedCoefficients& coefficients,
                      std::span<const TubeSection> sections, std::span<ElementRecord> records) {
  // Summed as each section is computed, as sum_series_halves sums stored
  // halves; no list of halves to fill.
  SeriesSum sum;
  for (std::size_t i = 0; i < sections.size(); ++i) {
    sum.add(section_elements<arithmetic>(kind, coefficients, sections[i], records[i + 1]),
            records[i]);
  }
  sum.close(records[sections.size()]);
}

namespace {

// The widening losses of the Reynolds law, from the current sections.
void update_widening_losses(SimulationState& state) {
  const std::span<const TubeSection> sections = state.tract_sections;
  const TractElements& elements = state.tract_elements;
  double sum = 0.0;
  double viscous = 0.0;
  for (std::size_t i = 0; i < sections.size(); ++i) {
    const double inverse = 1.0 / static_cast<double>(sections[i].area);
    // The jet out of the lips widens into the open air.
    const double inverse_after =
        i + 1 < sections.size() ? 1.0 / static_cast<double>(sections[i + 1].area) : 0.0;
    const double widening = inverse > inverse_after ? inverse - inverse_after : 0.0;
    state.widening_losses[i] = widening * widening;
    sum += state.widening_losses[i];
    viscous += 2.0 * elements.half_resistance[i + 1];
  }
  state.widening_loss_sum = sum;
  state.tract_viscous_resistance = viscous;
}

}  // namespace

template <Arithmetic arithmetic>
void update_first_section_elements(ChainKind kind, const DerivedCoefficients& coefficients,
                                   std::span<const TubeSection> sections,
                                   std::span<ElementRecord> records) {
  SeriesSum sum;
  sum.add(section_elements<arithmetic>(kind, coefficients, sections[0], records[1]), records[0]);
  if (sections.size() == 1) {
    sum.close(records[1]);
    return;
  }
  // The second section's own elements are as they were; only its halves
  // enter the junction after the first.
  ElementRecord second_node;
  sum.add(section_elements<arithmetic>(kind, coefficients, sections[1], second_node), records[1]);
}

template <Arithmetic arithmetic>
void update_tract_elements(SimulationState& state) {
  TractElements& elements = state.tract_elements;
  const std::size_t radiation_row = 2 * static_cast<std::size_t>(state.section_count) + 4;
  if (state.sections_unchanged && state.tract_elements_current) {
    // Nothing moved since the last update: only the junction after the
    // constriction, which the flow resistances wrote over, needs its sum of
    // halves back; the radiation load is the same.
    state.sections_unchanged = false;
    if (state.nasal.on || state.turbulence == Turbulence::reynolds) {
      // With the nasal branch the flow resistances may have written over
      // the junctions of two constrictions, with the Reynolds law over
      // every widening.
      sum_series_halves(elements);
    } else {
      const auto junction = static_cast<std::size_t>(state.constriction.index) + 1;
      elements.series_resistance[junction] =
          elements.half_resistance[junction + 1] + elements.half_resistance[junction];
    }
    state.system_rows.diagonal(radiation_row) =
        state.radiation_inductance_term + state.radiation_conductance;
    return;
  }
  state.sections_unchanged = false;
  const std::span<const TubeSection> sections = state.tract_sections;
  if constexpr (arithmetic == Arithmetic::quick) {
    // Every section, moved or not: a section's elements depend on its area
    // and length alone, so one that rests gets the values it has, and the
    // divisions and roots of neighbouring sections share vector
    // instructions. The series sums are rebuilt with them: the flow
    // resistances of the last step were written over the sum of the
    // junction after the constriction.
    compute_section_batch(state.coefficients, sections, elements, state.vector_width);
  } else {
    for (std::size_t i = 0; i < sections.size(); ++i) {
      ElementRecord node;
      const SectionHalves halves =
          section_elements<arithmetic>(ChainKind::tract, state.coefficients, sections[i], node);
      elements.half_resistance[i + 1] = halves.resistance;
      elements.half_inductance[i + 1] = halves.inductance;
      elements.shunt_capacitance[i + 1] = node.shunt_capacitance;
      elements.wall_resistance[i + 1] = node.wall_resistance;
      elements.wall_inertance[i + 1] = node.wall_inertance;
      elements.wall_stiffness[i + 1] = node.wall_stiffness;
      elements.wall_admittance[i + 1] = node.wall_admittance;
    }
    sum_series_halves(elements);
  }
  if (state.turbulence == Turbulence::reynolds) update_widening_losses(state);
  const double lip_area = state.tract_sections.back().area;
  state.radiation_conductance = lip_area * state.coefficients.radiation_conductance_factor;
  state.radiation_inductance_term =
      std::sqrt(lip_area) * state.coefficients.radiation_inductance_factor;
  state.system_rows.diagonal(radiation_row) =
      state.radiation_inductance_term + state.radiation_conductance;
  state.tract_elements_current = true;
}

void forget_section_elements(SimulationState& state) { state.tract_elements_current = false; }

template void compute_elements<Arithmetic::quick>(ChainKind, const DerivedCoefficients&,
                                                  std::span<const TubeSection>,
                                                  std::span<ElementRecord>);
template void compute_elements<Arithmetic::plain>(ChainKind, const DerivedCoefficients&,
                                                  std::span<const TubeSection>,
                                                  std::span<ElementRecord>);
template void update_first_section_elements<Arithmetic::quick>(ChainKind,
                                                               const DerivedCoefficients&,
                                                               std::span<const TubeSection>,
                                                               std::span<ElementRecord>);
template void update_first_section_elements<Arithmetic::plain>(ChainKind,
                                                               const DerivedCoefficients&,
                                                               std::span<const TubeSection>,
                                                               std::span<ElementRecord>);
template void update_tract_elements<Arithmetic::quick>(SimulationState&);
template void update_tract_elements<Arithmetic::plain>(SimulationState&);

}  // namespace tractus::synthesis
