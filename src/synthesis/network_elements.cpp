#include "network_elements.hpp"

#include <cmath>

#include "numeric.hpp"

namespace tractus::synthesis {
namespace {

// Multiples of pi_f, each as the double nearest to its single-precision
// product.
constexpr double eight_pi = 25.13274383544922;
constexpr double nine_pi_squared = 88.82645803569994;
constexpr double three_pi = 9.424778938293457;
constexpr double one_over_200_pi = 0.0015915492658458096;

}  // namespace

DerivedCoefficients derive_coefficients() {
  DerivedCoefficients c;
  c.substeps = truncate_to_int(simulation_rate / output_rate);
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

void compute_elements(ChainKind kind, const DerivedCoefficients& coefficients,
                      std::span<const TubeSection> sections, std::span<ElementRecord> records) {
  double previous_resistance = 0.0;
  double previous_inductance = 0.0;
  for (std::size_t i = 0; i < sections.size(); ++i) {
    const double area = sections[i].area;
    const double length = sections[i].length;
    // A single-precision quotient of two single-precision values equals the
    // double quotient rounded to single precision, and is quicker.
    const double length_per_area = sections[i].length / sections[i].area;
    double resistance = 0.0;  // half the viscous resistance of the section
    double inductance = 0.0;  // half its inertance, times 2/T
    if (kind == ChainKind::glottal) {
      // The square of a single-precision value is exact in double, so this
      // product is the correctly rounded cube.
      resistance = coefficients.glottal_viscous_factor / (area * area * area);
    } else {
      resistance = length_per_area * coefficients.viscous_factor / area;
      inductance = length_per_area * coefficients.inductance_factor;
    }
    records[i].series_resistance = resistance + previous_resistance;
    records[i].series_inductance = inductance + previous_inductance;
    previous_resistance = resistance;
    previous_inductance = inductance;

    ElementRecord& node = records[i + 1];
    node.shunt_capacitance = (area * length) * coefficients.compliance_factor;
    // One division by the wall surface instead of three: this runs for
    // every section at every step, and changes the wall elements only in
    // their last bits (bounded by a test).
    const double inverse_wall_surface = 1.0 / (std::sqrt(area) * length);
    node.wall_resistance = coefficients.wall_resistance_factor * inverse_wall_surface;
    node.wall_inertance = coefficients.wall_mass_factor * inverse_wall_surface;
    node.wall_stiffness = coefficients.wall_stiffness_factor * inverse_wall_surface;
    node.wall_admittance = 1.0 / (node.wall_stiffness + node.wall_resistance + node.wall_inertance);
  }
  ElementRecord& outlet = records[sections.size()];
  outlet.series_resistance = previous_resistance;
  outlet.series_inductance = previous_inductance;
}

void update_tract_elements(SimulationState& state) {
  compute_elements(ChainKind::tract, state.coefficients, state.tract_sections,
                   state.tract_elements);
  const double lip_area = state.tract_sections.back().area;
  state.radiation_conductance = lip_area * state.coefficients.radiation_conductance_factor;
  state.radiation_inductance_term =
      std::sqrt(lip_area) * state.coefficients.radiation_inductance_factor;
  state.system_rows[2 * static_cast<std::size_t>(state.section_count) + 4].diagonal =
      state.radiation_inductance_term + state.radiation_conductance;
}

}  // namespace tractus::synthesis
