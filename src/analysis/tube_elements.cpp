/*
 * Turns an area function into the ladder coefficients that do not depend on frequency.
 * `setup_acoustics` drives the rest: it derives the constants, sizes and zero-fills the three
 * branches, splits the sections at the coupling point, then builds each branch's elements and the
 * openings from them. The arithmetic runs in double and is rounded to float32 at set points, so
 * regrouping a formula can change the last bits of a result.
 */
#include "tube_elements.hpp"

#include <algorithm>
#include <cmath>

#include "numeric.hpp"
#include "transfer_lanes.hpp"

namespace tractus::analysis {

namespace {

// pi as the float32 value of 3.141593, and the constants formed from it.
constexpr double pi_float32 = static_cast<double>(3.141593f);  // 3.1415929794311523
constexpr double pi_squared = 9.869606448411105;
constexpr double two_pi = static_cast<double>(6.283186f);
constexpr double two_pi_squared = static_cast<double>(19.739212f);
constexpr double radiation_two_pi = 6.283185958862305;

double square_root_of_pi() { return std::sqrt(pi_float32); }

// N sections take N + 1 elements and 2N + 3 nodes, the junction being the last node: 3 sections
// give 4 elements, 9 nodes and junction index 8. `assign` also clears what an earlier call left,
// which `build_elements` relies on for the fields it does not write.
void size_branch(Branch& branch, int section_count) {
  const auto n = static_cast<std::size_t>(section_count);
  branch.section_count = section_count;
  branch.admittance_index = 2 * section_count;
  branch.end_index = 2 * section_count + 1;
  branch.junction_index = 2 * section_count + 2;
  branch.sections.assign(n, TubeSection{});
  branch.elements.assign(n + 1, TubeElement{});
  branch.nodes.assign(2 * n + 3, LadderNode{});
  branch.lane_continuants.assign((2 * n + 2) * 2 * transfer_lane_count, 0.0);
}

void empty_branch(Branch& branch) {
  branch.section_count = 0;
  branch.sections.clear();
  branch.elements.clear();
  branch.nodes.clear();
  branch.lane_continuants.clear();
}

}  // namespace

float raise_to_smallest_size(float x) { return x >= smallest_size ? x : smallest_size; }

DerivedConstants derive_constants(const AcousticConfig& config) {
  const double rho = config.air_density;
  const double c = config.sound_velocity;
  const double mu = config.viscosity;
  const double lambda = config.heat_conduction;
  const double c_p = config.specific_heat;
  const double eta = config.adiabatic_constant;
  const double root_pi = square_root_of_pi();
  DerivedConstants k;
  k.k_viscous = to_float32(std::sqrt((mu * rho) * pi_squared));
  // The 0.5 gives half a section's inertance, since `build_elements` places one half on each side
  // of the section's shunt.
  k.k_inertance = to_float32((rho * two_pi) * 0.5);
  k.k_compliance = to_float32(two_pi / ((c * c) * rho));
  k.k_heat = to_float32(std::sqrt((lambda * two_pi_squared) / (c_p * rho)) * (eta - 1.0) /
                        ((c * c) * rho));
  // A circle of area A has the perimeter 2 * sqrt(pi) * sqrt(A). The part without the area is
  // divided out here, and `build_elements` divides by sqrt(area) * length.
  k.k_wall_r = to_float32(config.wall_resi / (2.0 * root_pi));
  k.k_wall_m = to_float32(config.wall_mass * root_pi);
  k.k_wall_c = to_float32(config.wall_comp * root_pi);
  k.k_rad_r = to_float32((rho * radiation_two_pi) / c);
  k.k_rad_x = to_float32((16.0 * rho) / (3.0 * root_pi));
  return k;
}

// `area` must be above 0, as it is a divisor here; `setup_acoustics` passes areas already raised
// to the smallest size.
Opening make_opening(const DerivedConstants& constants, const AcousticConfig& config, float area) {
  const double a = area;
  const double c = config.sound_velocity;
  Opening opening;
  opening.rad_r = constants.k_rad_r;
  opening.rad_x = to_float32(constants.k_rad_x / std::sqrt(a));
  // Times a frequency in Hz this is the wave number times the radius of a circle of this area: 4
  // cm^2 at 35000 cm/s gives about 0.000203, so about 0.203 at 1000 Hz.
  opening.ka_factor = to_float32(2.0 * std::sqrt(a * pi_float32) / c);
  opening.char_impedance = to_float32((c * config.air_density) / a);
  return opening;
}

void split_sections(std::span<const TubeSection> area_function, std::span<TubeSection> glottal,
                    std::span<TubeSection> oral) {
  // With 5 sections and 2 of them glottal, the glottal list takes indices 0 and 1 and the oral
  // list 4, 3 and 2, so both lists end at the coupling point.
  const std::size_t total = glottal.size() + oral.size();
  for (std::size_t k = 0; k < glottal.size(); ++k) {
    glottal[k] = {raise_to_smallest_size(area_function[k].area),
                  raise_to_smallest_size(area_function[k].length)};
  }
  for (std::size_t k = 0; k < oral.size(); ++k) {
    const TubeSection& source = area_function[total - 1 - k];
    oral[k] = {raise_to_smallest_size(source.area), raise_to_smallest_size(source.length)};
  }
}

// Each section is a T: half its resistance and inertance on either side of its shunt. Neighbouring
// halves merge into one series element, so half inertances of 3 and 5 give `series_l` 3, 8 and 5.
// The shunt of section i goes to element i + 1, and element 0 has none.
void build_elements(std::span<const TubeSection> sections, std::span<TubeElement> elements,
                    const DerivedConstants& constants, bool walls_on) {
  const std::size_t n = sections.size();
  float previous_r = 0.0f;
  float previous_m = 0.0f;
  for (std::size_t i = 0; i < n; ++i) {
    const double area = sections[i].area;
    const double length = sections[i].length;
    const double root_area = std::sqrt(area);
    const float g = to_float32(length / area);
    // Half-section viscous resistance per sqrt(Hz) and inertance per Hz.
    const float r = to_float32(constants.k_viscous * static_cast<double>(g) / root_area);
    const float m = to_float32(constants.k_inertance * static_cast<double>(g));
    elements[i].series_r = to_float32(static_cast<double>(r) + previous_r);
    elements[i].series_l = to_float32(static_cast<double>(m) + previous_m);
    elements[i + 1].shunt_c = to_float32((length * area) * constants.k_compliance);
    elements[i + 1].shunt_g =
        to_float32(constants.k_heat * static_cast<double>(to_float32(root_area * length)));
    previous_r = r;
    previous_m = m;
  }
  // The far half of the last section stands alone. With no sections the loop is skipped and the
  // single element gets zeros.
  elements[n].series_r = previous_r;
  elements[n].series_l = previous_m;
  if (!walls_on) return;
  for (std::size_t i = 0; i < n; ++i) {
    // Wall area per unit length scales with the perimeter, i.e. sqrt(area).
    const double wall_extent =
        std::sqrt(static_cast<double>(sections[i].area)) * sections[i].length;
    elements[i + 1].wall_r = to_float32(constants.k_wall_r / wall_extent);
    elements[i + 1].wall_m = to_float32(constants.k_wall_m / wall_extent);
    elements[i + 1].wall_c = to_float32(constants.k_wall_c * wall_extent);
    // Taken from the rounded `wall_c`, so that the two fields agree.
    elements[i + 1].inverse_wall_c = 1.0 / elements[i + 1].wall_c;
  }
}

void setup_acoustics(const AcousticConfig& config, std::span<const TubeSection> area_function,
                     std::span<const TubeSection> nasal_sections,
                     const RadiationTable& radiation_table, AcousticWorkspace& workspace) {
  workspace.Rad_boundary = config.Rad_boundary;
  workspace.radiation_table = &radiation_table;
  workspace.walls_on = config.wall == 1;
  workspace.nasal_on = config.nasal_tract == 1 && !nasal_sections.empty();
  workspace.constants = derive_constants(config);
  const DerivedConstants& constants = workspace.constants;

  // Leaves the oral branch at least one section, which `front()` below needs; the glottal branch
  // may be empty. `area_function` itself must not be empty, or the upper bound falls below 0.
  const int glottal_count =
      std::clamp(config.glottal_section_count, 0, static_cast<int>(area_function.size()) - 1);
  size_branch(workspace.glottal, glottal_count);
  size_branch(workspace.oral, static_cast<int>(area_function.size()) - glottal_count);
  // Sized from the list even with the nasal branch off; its elements then stay zero.
  size_branch(workspace.nasal, static_cast<int>(nasal_sections.size()));
  std::copy(nasal_sections.begin(), nasal_sections.end(), workspace.nasal.sections.begin());

  split_sections(area_function, workspace.glottal.sections, workspace.oral.sections);
  build_elements(workspace.glottal.sections, workspace.glottal.elements, constants,
                 workspace.walls_on);
  build_elements(workspace.oral.sections, workspace.oral.elements, constants, workspace.walls_on);
  // The oral list runs from the lips, so its first section is the opening; this has to follow the
  // split.
  workspace.lips = make_opening(constants, config, workspace.oral.sections.front().area);

  if (workspace.nasal_on) {
    Branch& nasal = workspace.nasal;
    // Replaced before the elements are built, since the last section's area enters its series and
    // shunt values. Only the workspace's copy changes.
    nasal.sections.back().area = raise_to_smallest_size(config.nasal_coupling_area);
    build_elements(nasal.sections, nasal.elements, constants, workspace.walls_on);
    // The nasal passages lose far more heat through their folded walls.
    for (TubeElement& element : nasal.elements) {
      element.shunt_g = to_float32(static_cast<double>(config.nasal_loss_factor) * element.shunt_g);
    }
    workspace.nostrils = make_opening(constants, config, nasal.sections.front().area);
  }
}

// Another `setup_acoustics` is needed before the workspace can be evaluated again.
void release_acoustics(AcousticWorkspace& workspace) {
  empty_branch(workspace.glottal);
  empty_branch(workspace.oral);
  empty_branch(workspace.nasal);
  workspace.radiation_table = nullptr;
}

}  // namespace tractus::analysis
