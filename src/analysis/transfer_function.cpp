#include "transfer_function.hpp"

#include "data_files.hpp"
#include "numeric.hpp"

namespace tractus::analysis {

void fill_branch(float f, std::span<const TubeElement> elements, std::span<LadderNode> nodes,
                 bool walls_on) {
  const double frequency = f;
  const double root_f = std::sqrt(frequency);
  const double sf = to_float32(root_f);
  const std::size_t n = elements.size() - 1;
  nodes[1].value = {to_float32(root_f * elements[0].series_r),
                    to_float32(frequency * elements[0].series_l)};
  for (std::size_t k = 1; k <= n; ++k) {
    const TubeElement& e = elements[k];
    ComplexF shunt;
    if (walls_on) {
      // The yielding wall, 1 / (wall_r + jX), in parallel with the air
      // compliance and the heat-conduction conductance.
      const double x = frequency * e.wall_m - 1.0 / (frequency * e.wall_c);
      const double x_stored = to_float32(x);
      const double d = to_float32(1.0 / (x * x_stored + static_cast<double>(e.wall_r) * e.wall_r));
      shunt = {to_float32(sf * e.shunt_g + d * e.wall_r),
               to_float32(frequency * e.shunt_c - d * x_stored)};
    } else {
      shunt = {to_float32(sf * e.shunt_g), to_float32(frequency * e.shunt_c)};
    }
    nodes[2 * k].value = shunt;
    nodes[2 * k + 1].value = {to_float32(sf * e.series_r), to_float32(frequency * e.series_l)};
  }
}

void forward_sweep(int n, std::span<LadderNode> nodes) {
  // The last two continuants and the last source term travel in locals:
  // reading them back from the nodes just written would stall on each step.
  ComplexF before_previous = nodes[0].value;
  ComplexF previous = cx_mul_add(cx_make(1.0f, 0.0f), nodes[0].value, nodes[1].value);
  ComplexF source = cx_mul_add(nodes[0].source, nodes[0].value, nodes[1].source);
  nodes[1].value = previous;
  nodes[1].source = source;
  for (int j = 2; j <= n; ++j) {
    const ComplexF value = cx_mul_add(before_previous, previous, nodes[j].value);
    source = cx_mul_add(source, previous, nodes[j].source);
    nodes[j].value = value;
    nodes[j].source = source;
    before_previous = previous;
    previous = value;
  }
}

void back_substitute(int n, std::span<LadderNode> nodes) {
  ComplexF next = nodes[n + 1].response;
  for (int k = n; k >= 1; --k) {
    next = cx_div(cx_mul_sub(nodes[k].source, nodes[k - 1].value, next), nodes[k].value);
    nodes[k].response = next;
  }
}

ComplexF opening_admittance(const AcousticWorkspace& workspace, const Opening& opening, float f) {
  const double frequency = f;
  switch (workspace.Rad_boundary) {
    case 1:
      // Piston in a baffle at low ka: resistance ~ f^2, mass reactance ~ f.
      return cx_recip({to_float32(opening.rad_r * frequency * frequency),
                       to_float32(opening.rad_x * frequency)});
    case 2: {
      const float ka = to_float32(opening.ka_factor * frequency);
      return cx_recip(
          cx_scale(opening.char_impedance, radiation_table_lookup(workspace.radiation_table, ka)));
    }
    default:
      return {100000000.0f, -100000000.0f};  // an almost ideal open end
  }
}

namespace {

void clear_sources(Branch& branch) {
  for (int j = 0; j <= branch.end_index; ++j) branch.nodes[j].source = {};
}

}  // namespace

double evaluate_transfer(AcousticWorkspace& workspace, float f) {
  Branch& glottal = workspace.glottal;
  Branch& oral = workspace.oral;
  Branch& nasal = workspace.nasal;
  const bool nasal_on = workspace.nasal_on;

  fill_branch(f, glottal.elements, glottal.nodes, workspace.walls_on);
  glottal.nodes[0].value = {};
  fill_branch(f, oral.elements, oral.nodes, workspace.walls_on);
  oral.nodes[0].value = opening_admittance(workspace, workspace.lips, f);
  clear_sources(glottal);
  clear_sources(oral);
  glottal.nodes[0].source = {1.0f, 0.0f};  // unit volume velocity at the glottis
  if (nasal_on) {
    fill_branch(f, nasal.elements, nasal.nodes, workspace.walls_on);
    clear_sources(nasal);
    nasal.nodes[0].value = opening_admittance(workspace, workspace.nostrils, f);
  }

  forward_sweep(glottal.end_index, glottal.nodes);
  forward_sweep(oral.end_index, oral.nodes);
  if (nasal_on) forward_sweep(nasal.end_index, nasal.nodes);

  // Node equation at the junction of the branches.
  const auto drive = [](const Branch& b) {
    return cx_div(b.nodes[b.end_index].source, b.nodes[b.end_index].value);
  };
  const auto admittance = [](const Branch& b) {
    return cx_div(b.nodes[b.admittance_index].value, b.nodes[b.end_index].value);
  };
  ComplexF total_drive;
  ComplexF total_admittance;
  if (nasal_on) {
    total_drive = cx_add(drive(glottal), cx_add(drive(oral), drive(nasal)));
    total_admittance = cx_add(admittance(glottal), cx_add(admittance(oral), admittance(nasal)));
  } else {
    total_drive = cx_add(drive(glottal), drive(oral));
    total_admittance = cx_add(admittance(glottal), admittance(oral));
  }
  const ComplexF junction_pressure = cx_div(total_drive, total_admittance);

  oral.nodes[oral.junction_index].response = junction_pressure;
  back_substitute(oral.end_index, oral.nodes);
  ComplexF radiated = oral.nodes[1].response;
  if (nasal_on) {
    nasal.nodes[nasal.junction_index].response = junction_pressure;
    back_substitute(nasal.end_index, nasal.nodes);
    radiated = cx_add(oral.nodes[1].response, nasal.nodes[1].response);
  }
  return cx_abs(radiated);
}

}  // namespace tractus::analysis
