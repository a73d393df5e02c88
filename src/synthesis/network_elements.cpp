#include "network_elements.hpp"

#include <cmath>

#include "numeric.hpp"
#include "synthesis_constants.hpp"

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

// The half-section series elements of one section; writes its shunt and
// wall elements into `node`, the record that holds the section's node.
template <Arithmetic arithmetic>
SectionHalves section_elements(ChainKind kind, const DerivedCoefficients& coefficients,
                               TubeSection section, ElementRecord& node) {
  const double area = section.area;
  const double length = section.length;
  SectionHalves halves{section};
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

// Series fields of records 0..n from the halves of the n sections.
void sum_series_halves(std::span<const SectionHalves> halves, std::span<ElementRecord> records) {
  SeriesSum sum;
  for (std::size_t i = 0; i < halves.size(); ++i) sum.add(halves[i], records[i]);
  sum.close(records[halves.size()]);
}

bool same_section(TubeSection a, TubeSection b) { return a.area == b.area && a.length == b.length; }

}  // namespace

namespace {

// The body of both forms of compute_section_batch; inlined into each, so
// that the compiler vectorises it for the instruction set of that form.
[[gnu::always_inline]] inline void section_batch_body(const DerivedCoefficients& coefficients,
                                                      SectionBatch& batch) {
  // Locals, so that the compiler knows the stores below cannot change them.
  const double viscous_factor = coefficients.viscous_factor;
  const double inductance_factor = coefficients.inductance_factor;
  const double compliance_factor = coefficients.compliance_factor;
  const double wall_resistance_factor = coefficients.wall_resistance_factor;
  const double wall_mass_factor = coefficients.wall_mass_factor;
  const double wall_stiffness_factor = coefficients.wall_stiffness_factor;
  // The same operations in the same order as section_elements, one section
  // per vector lane; each lane rounds as the scalar operation does.
  for (std::size_t j = 0; j < batch.count; ++j) {
    const double area = batch.area[j];
    const double length = batch.length[j];
    // In single precision, as section_elements forms it.
    const double length_per_area = batch.length[j] / batch.area[j];
    batch.resistance[j] = length_per_area * viscous_factor / area;
    batch.inductance[j] = length_per_area * inductance_factor;
    batch.shunt_capacitance[j] = (area * length) * compliance_factor;
    const double inverse_surface = 1.0 / (std::sqrt(area) * length);
    const double wall_resistance = wall_resistance_factor * inverse_surface;
    const double wall_inertance = wall_mass_factor * inverse_surface;
    const double wall_stiffness = wall_stiffness_factor * inverse_surface;
    batch.wall_resistance[j] = wall_resistance;
    batch.wall_inertance[j] = wall_inertance;
    batch.wall_stiffness[j] = wall_stiffness;
    batch.wall_admittance[j] = 1.0 / (wall_stiffness + wall_resistance + wall_inertance);
  }
}

}  // namespace

void compute_section_batch(const DerivedCoefficients& coefficients, SectionBatch& batch) {
  section_batch_body(coefficients, batch);
}

#if defined(__x86_64__) && defined(__GNUC__)
// Four sections per instruction instead of two. Without fused multiply-adds
// (contraction is off) every lane performs the same IEEE operations as the
// default form, so both give the same values.
__attribute__((target("avx2"))) void compute_section_batch_wide(
    const DerivedCoefficients& coefficients, SectionBatch& batch) {
  section_batch_body(coefficients, batch);
}

bool wide_section_batch_available() { return __builtin_cpu_supports("avx2") != 0; }
#else
void compute_section_batch_wide(const DerivedCoefficients& coefficients, SectionBatch& batch) {
  section_batch_body(coefficients, batch);
}

bool wide_section_batch_available() { return false; }
#endif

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

template <Arithmetic arithmetic>
void update_tract_elements(SimulationState& state) {
  // A state set up by hand rather than by init_simulation has no halves yet.
  if (state.section_halves.size() != state.tract_sections.size()) forget_section_elements(state);
  const std::size_t radiation_row = 2 * static_cast<std::size_t>(state.section_count) + 4;
  if (state.sections_unchanged && state.tract_elements_current) {
    // Nothing moved since the last update: only the junction after the
    // constriction, which the flow resistances wrote over, needs its sum of
    // halves back; the radiation load is the same.
    state.sections_unchanged = false;
    const auto junction = static_cast<std::size_t>(state.constriction.index) + 1;
    const std::span<const SectionHalves> halves = state.section_halves;
    state.tract_elements[junction].series_resistance =
        junction < halves.size() ? halves[junction].resistance + halves[junction - 1].resistance
                                 : halves[junction - 1].resistance;
    state.system_rows[radiation_row].diagonal =
        state.radiation_inductance_term + state.radiation_conductance;
    return;
  }
  state.sections_unchanged = false;
  if constexpr (arithmetic == Arithmetic::quick) {
    // The moved sections are gathered and computed side by side, where the
    // divisions and roots of several sections share vector instructions.
    SectionBatch& batch = state.section_batch;
    batch.count = 0;
    // Every section is written at the end of the batch, which only a moved
    // one extends: no branch to mispredict when some sections move and
    // others rest.
    for (std::size_t i = 0; i < state.tract_sections.size(); ++i) {
      const TubeSection section = state.tract_sections[i];
      batch.index[batch.count] = i;
      batch.area[batch.count] = section.area;
      batch.length[batch.count] = section.length;
      batch.count += same_section(state.section_halves[i].computed_for, section) ? 0 : 1;
    }
    if (state.wide_vectors) {
      compute_section_batch_wide(state.coefficients, batch);
    } else {
      compute_section_batch(state.coefficients, batch);
    }
    for (std::size_t j = 0; j < batch.count; ++j) {
      const std::size_t i = batch.index[j];
      state.section_halves[i] = {state.tract_sections[i], batch.resistance[j], batch.inductance[j]};
      ElementRecord& node = state.tract_elements[i + 1];
      node.shunt_capacitance = batch.shunt_capacitance[j];
      node.wall_resistance = batch.wall_resistance[j];
      node.wall_inertance = batch.wall_inertance[j];
      node.wall_stiffness = batch.wall_stiffness[j];
      node.wall_admittance = batch.wall_admittance[j];
    }
  } else {
    for (std::size_t i = 0; i < state.tract_sections.size(); ++i) {
      const TubeSection section = state.tract_sections[i];
      if (!same_section(state.section_halves[i].computed_for, section)) {
        state.section_halves[i] = section_elements<arithmetic>(
            ChainKind::tract, state.coefficients, section, state.tract_elements[i + 1]);
      }
    }
  }
  // Rebuilt every step: the flow resistances of the last step were written
  // over the sum of the junction after the constriction.
  sum_series_halves(state.section_halves, state.tract_elements);
  const double lip_area = state.tract_sections.back().area;
  state.radiation_conductance = lip_area * state.coefficients.radiation_conductance_factor;
  state.radiation_inductance_term =
      std::sqrt(lip_area) * state.coefficients.radiation_inductance_factor;
  state.system_rows[radiation_row].diagonal =
      state.radiation_inductance_term + state.radiation_conductance;
  state.tract_elements_current = true;
}

void forget_section_elements(SimulationState& state) {
  // No section is ever computed from a zero area: the floor keeps it at
  // 0.001 or more, so this key matches no real section.
  state.section_halves.assign(state.tract_sections.size(), SectionHalves{});
  state.tract_elements_current = false;
}

template void compute_elements<Arithmetic::quick>(ChainKind, const DerivedCoefficients&,
                                                  std::span<const TubeSection>,
                                                  std::span<ElementRecord>);
template void compute_elements<Arithmetic::plain>(ChainKind, const DerivedCoefficients&,
                                                  std::span<const TubeSection>,
                                                  std::span<ElementRecord>);
template void update_tract_elements<Arithmetic::quick>(SimulationState&);
template void update_tract_elements<Arithmetic::plain>(SimulationState&);

}  // namespace tractus::synthesis
