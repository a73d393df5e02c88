// The volume-velocity transfer ratio of the ladder network at one
// frequency, in single-precision complex arithmetic.
//
// Node roles in a branch of N sections (2N + 3 nodes): node 0 holds the
// termination admittance of the outer end and the excitation; node 2k + 1
// the series impedance of element k; node 2k (k >= 1) the shunt admittance
// of element k; node 2N + 2 the junction pressure as its response.
#pragma once

#include <cmath>
#include <span>

#include "analysis_types.hpp"

namespace tractus::analysis {

// Each helper evaluates in double precision and stores each component as
// float32, in the operand order given, so that results are reproducible.
inline ComplexF cx_make(float re, float im) { return {re, im}; }
inline ComplexF cx_add(ComplexF a, ComplexF b) {
  return {static_cast<float>(static_cast<double>(a.re) + b.re),
          static_cast<float>(static_cast<double>(a.im) + b.im)};
}
inline ComplexF cx_sub(ComplexF a, ComplexF b) {
  return {static_cast<float>(static_cast<double>(a.re) - b.re),
          static_cast<float>(static_cast<double>(a.im) - b.im)};
}
inline ComplexF cx_scale(float s, ComplexF z) {
  return {static_cast<float>(static_cast<double>(s) * z.re),
          static_cast<float>(static_cast<double>(s) * z.im)};
}
/// a + b * c
inline ComplexF cx_mul_add(ComplexF a, ComplexF b, ComplexF c) {
  const double re = (static_cast<double>(c.re) * b.re + a.re) - static_cast<double>(b.im) * c.im;
  const double im = (static_cast<double>(c.re) * b.im + static_cast<double>(c.im) * b.re) + a.im;
  return {static_cast<float>(re), static_cast<float>(im)};
}
/// a - b * c
inline ComplexF cx_mul_sub(ComplexF a, ComplexF b, ComplexF c) {
  const double re = (a.re - static_cast<double>(c.re) * b.re) + static_cast<double>(b.im) * c.im;
  const double im = (a.im - static_cast<double>(c.im) * b.re) - static_cast<double>(c.re) * b.im;
  return {static_cast<float>(re), static_cast<float>(im)};
}
inline ComplexF cx_div(ComplexF a, ComplexF b) {
  const double d = static_cast<double>(b.im) * b.im + static_cast<double>(b.re) * b.re;
  return {
      static_cast<float>((static_cast<double>(a.im) * b.im + static_cast<double>(a.re) * b.re) / d),
      static_cast<float>((static_cast<double>(a.im) * b.re - static_cast<double>(a.re) * b.im) /
                         d)};
}
inline ComplexF cx_recip(ComplexF z) {
  const double d = static_cast<double>(z.im) * z.im + static_cast<double>(z.re) * z.re;
  return {static_cast<float>(z.re / d), static_cast<float>(-(z.im / d))};
}
inline double cx_abs(ComplexF z) {
  return std::sqrt(static_cast<double>(z.im) * z.im + static_cast<double>(z.re) * z.re);
}

/// Series impedances and shunt admittances of one branch at `f` Hz.
void fill_branch(float f, std::span<const TubeElement> elements, std::span<LadderNode> nodes,
                 bool walls_on);

/// Continuant recursion over nodes 0 .. n (n = 2N + 1) from the outer end.
void forward_sweep(int n, std::span<LadderNode> nodes);

/// Responses of nodes n .. 1 from the junction pressure in node n + 1.
void back_substitute(int n, std::span<LadderNode> nodes);

/// Termination admittance of an opening at `f` Hz for the radiation load of
/// the workspace.
[[nodiscard]] ComplexF opening_admittance(const AcousticWorkspace& workspace,
                                          const Opening& opening, float f);

/// |U_lips (+ U_nose)| / |U_glottis| at `f` Hz (> 0). Allocates nothing.
[[nodiscard]] double evaluate_transfer(AcousticWorkspace& workspace, float f);

}  // namespace tractus::analysis
