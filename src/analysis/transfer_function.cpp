#include "transfer_function.hpp"

#include <algorithm>

#include "data_files.hpp"

namespace tractus::analysis {

namespace {

constexpr ComplexF no_source{};

/// The continuant recursion of one branch over its filled nodes, from the
/// outer end toward the junction. The last two continuants and the source
/// term travel in locals, since reading back the nodes just written would
/// stall every step. The evaluation advances all branches together, one
/// section at a time: the recursions are independent until the junction, so
/// the processor overlaps their chains of dependent steps.
///
/// Without `carries_source` the source terms are not formed. Only node 0
/// carries an excitation s_0, so S_j = S_(j-1) + K_(j-1) * 0: while the
/// continuants are finite the products are zeros and every S_j equals s_0
/// exactly (up to the sign of a zero component), that is 1 in the glottal
/// branch and 0 in the others; once a continuant is not finite, the junction
/// pressure and the result are NaN either way.
template <bool carries_source>
class ContinuantSweep {
 public:
  ContinuantSweep(Branch& branch, ComplexF termination, ComplexF excitation)
      : nodes_(branch.nodes.data()),
        section_count_(branch.section_count),
        before_previous_(termination) {
    nodes_[0].value = termination;
    nodes_[0].source = excitation;
    previous_ = cx_mul_add(cx_make(1.0f, 0.0f), termination, nodes_[1].value);
    nodes_[1].value = previous_;
    if constexpr (carries_source) {
      source_ = cx_mul_add(excitation, termination, no_source);
      nodes_[1].source = source_;
    }
  }

  [[nodiscard]] int section_count() const { return section_count_; }

  /// Through the shunt and then the series branch of element k (1 .. N).
  void pass_element(int k) {
    advance(nodes_[2 * static_cast<std::ptrdiff_t>(k)]);
    advance(nodes_[2 * static_cast<std::ptrdiff_t>(k) + 1]);
  }

 private:
  // Only node 0 carries an excitation: s_j = 0 for j >= 1.
  void advance(LadderNode& node) {
    const ComplexF value = cx_mul_add(before_previous_, previous_, node.value);
    node.value = value;
    if constexpr (carries_source) {
      source_ = cx_mul_add(source_, previous_, no_source);
      node.source = source_;
    }
    before_previous_ = previous_;
    previous_ = value;
  }

  LadderNode* nodes_;
  int section_count_;
  ComplexF before_previous_;
  ComplexF previous_;
  ComplexF source_;
};

/// Responses of nodes 2N + 1 .. 1 of a branch without excitation from the
/// junction pressure, one node per step, so that two branches can be solved
/// side by side.
template <Arithmetic arithmetic>
class BackSubstitution {
 public:
  BackSubstitution(Branch& branch, ComplexF junction_pressure)
      : nodes_(branch.nodes.data()), node_(branch.end_index), next_(junction_pressure) {
    nodes_[branch.junction_index].response = junction_pressure;
  }

  [[nodiscard]] bool finished() const { return node_ < 1; }

  void step() {
    const LadderNode& node = nodes_[node_];
    const ComplexF before = nodes_[node_ - 1].value;
    ComplexF numerator;
    if constexpr (arithmetic == Arithmetic::quick) {
      // S - K_(k-1) V with S = 0 (see ContinuantSweep): the subtractions from
      // 0 drop out, which changes at most the sign of a zero component and
      // never a magnitude. Two steps fewer on the chain through V.
      const double negated_re = -static_cast<double>(before.re);
      numerator = {to_float32(static_cast<double>(before.im) * next_.im -
                              static_cast<double>(next_.re) * before.re),
                   to_float32(static_cast<double>(next_.im) * negated_re -
                              static_cast<double>(next_.re) * before.im)};
    } else {
      numerator = cx_mul_sub(node.source, before, next_);
    }
    next_ = ComplexDivisor<arithmetic>(node.value).divide(numerator);
    nodes_[node_].response = next_;
    --node_;
  }

  /// The response of node 1: minus the volume velocity leaving the opening.
  [[nodiscard]] ComplexF opening_response() const { return nodes_[1].response; }

 private:
  LadderNode* nodes_;
  int node_;
  ComplexF next_;
};

/// What a branch contributes to the node equation of the junction: the
/// volume velocity it drives into a short circuit, S/K, and its input
/// admittance, K_(2N)/K_(2N+1). Both divide by the same end continuant.
struct JunctionShare {
  ComplexF drive;
  ComplexF admittance;
};

/// The plain form divides the end source term; the quick form, which has
/// not formed it, knows it to be the excitation: 1 (so the drive is 1/K,
/// which 1/K computes exactly as the quotient of (1, 0) would) or 0.
template <Arithmetic arithmetic>
JunctionShare junction_share(const Branch& branch, bool excited) {
  const LadderNode& end = branch.nodes[branch.end_index];
  const ComplexDivisor<arithmetic> by_end(end.value);
  ComplexF drive;
  if constexpr (arithmetic == Arithmetic::plain) {
    drive = by_end.divide(end.source);
  } else {
    drive = excited ? by_end.reciprocal() : no_source;
  }
  return {drive, by_end.divide(branch.nodes[branch.admittance_index].value)};
}

}  // namespace

template <Arithmetic arithmetic>
void fill_branch(const FrequencyTerms& terms, std::span<const TubeElement> elements,
                 std::span<LadderNode> nodes, bool walls_on) {
  nodes[1].value = first_series_impedance(elements[0], terms);
  const std::size_t n = elements.size() - 1;
  for (std::size_t k = 1; k <= n; ++k) {
    nodes[2 * k].value = shunt_admittance<arithmetic>(elements[k], terms, walls_on);
    nodes[2 * k + 1].value = series_impedance(elements[k], terms);
  }
}

template <Arithmetic arithmetic>
ComplexF opening_admittance(const AcousticWorkspace& workspace, const Opening& opening, float f) {
  const double frequency = f;
  switch (workspace.Rad_boundary) {
    case 1:
      // Piston in a baffle at low ka: resistance ~ f^2, mass reactance ~ f.
      return ComplexDivisor<arithmetic>({to_float32(opening.rad_r * frequency * frequency),
                                         to_float32(opening.rad_x * frequency)})
          .reciprocal();
    case 2: {
      const float ka = to_float32(opening.ka_factor * frequency);
      return ComplexDivisor<arithmetic>(
                 cx_scale(opening.char_impedance,
                          radiation_table_lookup(*workspace.radiation_table, ka)))
          .reciprocal();
    }
    default:
      return {100000000.0f, -100000000.0f};  // an almost ideal open end
  }
}

template <Arithmetic arithmetic>
ComplexF opening_response_with(AcousticWorkspace& workspace, float f) {
  const FrequencyTerms terms = frequency_terms(f);
  const bool walls_on = workspace.walls_on;
  const bool nasal_on = workspace.nasal_on;

  // The impedances and admittances first, in a loop of independent steps
  // per branch; then the recursions.
  fill_branch<arithmetic>(terms, workspace.glottal.elements, workspace.glottal.nodes, walls_on);
  fill_branch<arithmetic>(terms, workspace.oral.elements, workspace.oral.nodes, walls_on);
  if (nasal_on) {
    fill_branch<arithmetic>(terms, workspace.nasal.elements, workspace.nasal.nodes, walls_on);
  }

  constexpr bool every_source = arithmetic == Arithmetic::plain;
  // A closed end at the glottis, driven by a unit volume velocity.
  ContinuantSweep<every_source> glottal(workspace.glottal, {}, cx_make(1.0f, 0.0f));
  ContinuantSweep<every_source> oral(
      workspace.oral, opening_admittance<arithmetic>(workspace, workspace.lips, f), no_source);
  if (nasal_on) {
    ContinuantSweep<every_source> nasal(
        workspace.nasal, opening_admittance<arithmetic>(workspace, workspace.nostrils, f),
        no_source);
    const int longest =
        std::max({glottal.section_count(), oral.section_count(), nasal.section_count()});
    for (int k = 1; k <= longest; ++k) {
      if (k <= glottal.section_count()) glottal.pass_element(k);
      if (k <= oral.section_count()) oral.pass_element(k);
      if (k <= nasal.section_count()) nasal.pass_element(k);
    }
  } else {
    const int longest = std::max(glottal.section_count(), oral.section_count());
    for (int k = 1; k <= longest; ++k) {
      if (k <= glottal.section_count()) glottal.pass_element(k);
      if (k <= oral.section_count()) oral.pass_element(k);
    }
  }

  // Node equation at the junction of the branches.
  const JunctionShare from_glottis = junction_share<arithmetic>(workspace.glottal, true);
  const JunctionShare from_lips = junction_share<arithmetic>(workspace.oral, false);
  ComplexF total_drive;
  ComplexF total_admittance;
  if (nasal_on) {
    const JunctionShare from_nose = junction_share<arithmetic>(workspace.nasal, false);
    total_drive = cx_add(from_glottis.drive, cx_add(from_lips.drive, from_nose.drive));
    total_admittance =
        cx_add(from_glottis.admittance, cx_add(from_lips.admittance, from_nose.admittance));
  } else {
    total_drive = cx_add(from_glottis.drive, from_lips.drive);
    total_admittance = cx_add(from_glottis.admittance, from_lips.admittance);
  }
  const ComplexF junction_pressure =
      ComplexDivisor<arithmetic>(total_admittance).divide(total_drive);

  BackSubstitution<arithmetic> lips(workspace.oral, junction_pressure);
  if (!nasal_on) {
    while (!lips.finished()) lips.step();
    return lips.opening_response();
  }
  BackSubstitution<arithmetic> nose(workspace.nasal, junction_pressure);
  while (!lips.finished() || !nose.finished()) {
    if (!lips.finished()) lips.step();
    if (!nose.finished()) nose.step();
  }
  return cx_add(lips.opening_response(), nose.opening_response());
}

template <Arithmetic arithmetic>
double evaluate_transfer_with(AcousticWorkspace& workspace, float f) {
  return cx_abs(opening_response_with<arithmetic>(workspace, f));
}

template void fill_branch<Arithmetic::plain>(const FrequencyTerms&, std::span<const TubeElement>,
                                             std::span<LadderNode>, bool);
template void fill_branch<Arithmetic::quick>(const FrequencyTerms&, std::span<const TubeElement>,
                                             std::span<LadderNode>, bool);
template ComplexF opening_admittance<Arithmetic::plain>(const AcousticWorkspace&, const Opening&,
                                                        float);
template ComplexF opening_admittance<Arithmetic::quick>(const AcousticWorkspace&, const Opening&,
                                                        float);
template ComplexF opening_response_with<Arithmetic::plain>(AcousticWorkspace&, float);
template ComplexF opening_response_with<Arithmetic::quick>(AcousticWorkspace&, float);
template double evaluate_transfer_with<Arithmetic::plain>(AcousticWorkspace&, float);
template double evaluate_transfer_with<Arithmetic::quick>(AcousticWorkspace&, float);

}  // namespace tractus::analysis
