// The volume-velocity transfer ratio of the ladder network at one
// frequency, in single-precision complex arithmetic.
//
// Each branch of N sections (2N + 3 nodes) is solved by a continuant
// recursion from its outer end: node 0 holds the termination admittance and
// the excitation; node 2k + 1 the continuant after the series impedance of
// element k and node 2k (k >= 1) the one after its shunt admittance, each
// with its accumulated source term; node 2N + 2 takes the junction pressure
// as its response, from which the back substitution gives the responses of
// nodes 2N + 1 .. 1.
#pragma once

#include <cmath>
#include <span>

#include "analysis_types.hpp"
#include "numeric.hpp"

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
inline double cx_abs(ComplexF z) {
  return std::sqrt(static_cast<double>(z.im) * z.im + static_cast<double>(z.re) * z.re);
}

/// The two forms of the evaluation. `plain` takes every step as written:
/// each quotient divides both components by d = |b|^2, and the source terms
/// of every branch are carried through the recursion. `quick` is the form
/// of the formant search:
/// - a divisor b becomes its reciprocal conj(b)/d in double once, and each
///   quotient is a multiplication by it. Multiplications are far quicker
///   than divisions and the reciprocal is formed off the chain of dependent
///   steps; the double quotient then differs from the plain one by a few
///   ulps of double, so its float32 rounding is nearly always the same.
/// - the branches without excitation skip their source terms, which are
///   exactly 0 there (see `ContinuantSweep`).
enum class Arithmetic { plain, quick };

/// A complex divisor b, prepared once for several quotients.
template <Arithmetic arithmetic>
class ComplexDivisor {
 public:
  explicit ComplexDivisor(ComplexF b) {
    const double norm = static_cast<double>(b.im) * b.im + static_cast<double>(b.re) * b.re;
    if constexpr (arithmetic == Arithmetic::quick) {
      const double inverse_norm = 1.0 / norm;
      re_ = b.re * inverse_norm;
      im_ = b.im * inverse_norm;
    } else {
      re_ = b.re;
      im_ = b.im;
      norm_ = norm;
    }
  }
  /// a / b
  [[nodiscard]] ComplexF divide(ComplexF a) const {
    return {scaled(static_cast<double>(a.im) * im_ + static_cast<double>(a.re) * re_),
            scaled(static_cast<double>(a.im) * re_ - static_cast<double>(a.re) * im_)};
  }
  /// 1 / b
  [[nodiscard]] ComplexF reciprocal() const { return {scaled(re_), -scaled(im_)}; }

 private:
  [[nodiscard]] float scaled(double x) const {
    if constexpr (arithmetic == Arithmetic::quick) {
      return to_float32(x);
    } else {
      return to_float32(x / norm_);
    }
  }

  // b, or for the quick form b/|b|^2 (the quotient takes its conjugate).
  double re_;
  double im_;
  double norm_ = 1.0;  ///< |b|^2 (plain form)
};

inline ComplexF cx_div(ComplexF a, ComplexF b) {
  return ComplexDivisor<Arithmetic::plain>(b).divide(a);
}
inline ComplexF cx_recip(ComplexF z) { return ComplexDivisor<Arithmetic::plain>(z).reciprocal(); }

/// The frequency and the values formed from it once per evaluation.
struct FrequencyTerms {
  double frequency = 0.0;
  double root = 0.0;          ///< sqrt(f), unrounded
  double root_float32 = 0.0;  ///< sqrt(f) stored as float32
  double inverse = 0.0;       ///< 1 / f
};

[[nodiscard]] inline FrequencyTerms frequency_terms(float f) {
  const double frequency = f;
  const double root = std::sqrt(frequency);
  return {frequency, root, static_cast<double>(to_float32(root)), 1.0 / frequency};
}

/// Series impedance of element k >= 1 at the frequency. Element 0 takes the
/// unrounded root instead (see `first_series_impedance`).
[[nodiscard]] inline ComplexF series_impedance(const TubeElement& e, const FrequencyTerms& t) {
  return {to_float32(t.root_float32 * e.series_r), to_float32(t.frequency * e.series_l)};
}
[[nodiscard]] inline ComplexF first_series_impedance(const TubeElement& e,
                                                     const FrequencyTerms& t) {
  return {to_float32(t.root * e.series_r), to_float32(t.frequency * e.series_l)};
}

/// Shunt admittance of element k >= 1: air compliance and heat conduction,
/// and with `walls_on` the yielding wall 1 / (wall_r + jX) in parallel.
template <Arithmetic arithmetic>
[[nodiscard]] ComplexF shunt_admittance(const TubeElement& e, const FrequencyTerms& t,
                                        bool walls_on) {
  if (!walls_on) {
    return {to_float32(t.root_float32 * e.shunt_g), to_float32(t.frequency * e.shunt_c)};
  }
  // The compliance term 1/(f wall_c); the quick form multiplies 1/f by
  // the 1/wall_c of the setup (two roundings of double instead of one, far
  // below the float32 rounding of X).
  double compliance_term;
  if constexpr (arithmetic == Arithmetic::quick) {
    compliance_term = t.inverse * e.inverse_wall_c;
  } else {
    compliance_term = 1.0 / (t.frequency * e.wall_c);
  }
  const double x = t.frequency * e.wall_m - compliance_term;
  const double x_stored = to_float32(x);
  const double d = to_float32(1.0 / (x * x_stored + static_cast<double>(e.wall_r) * e.wall_r));
  return {to_float32(t.root_float32 * e.shunt_g + d * e.wall_r),
          to_float32(t.frequency * e.shunt_c - d * x_stored)};
}

/// Series impedances (nodes 2k + 1) and shunt admittances (nodes 2k, k >= 1)
/// of one branch at the frequency.
template <Arithmetic arithmetic>
void fill_branch(const FrequencyTerms& terms, std::span<const TubeElement> elements,
                 std::span<LadderNode> nodes, bool walls_on);

/// Termination admittance of an opening at `f` Hz for the radiation load of
/// the workspace (the table of its setup for `Rad_boundary` 2).
template <Arithmetic arithmetic>
[[nodiscard]] ComplexF opening_admittance(const AcousticWorkspace& workspace,
                                          const Opening& opening, float f);

/// The response of the opening nodes (the lips, plus the nostrils with the
/// nasal branch on) at `f` Hz for a unit volume velocity at the glottis:
/// minus U_lips (+ U_nose) / U_glottis, whose phase the tube analysis
/// reports. Works in the node arrays as `evaluate_transfer_with` does.
template <Arithmetic arithmetic>
[[nodiscard]] ComplexF opening_response_with(AcousticWorkspace& workspace, float f);

/// |U_lips (+ U_nose)| / |U_glottis| at `f` Hz (> 0) in the given form of
/// the arithmetic. Allocates nothing: it works in the node arrays of the
/// workspace, which it leaves holding the continuants (`value`), the source
/// terms (`source`, plain form only) and the responses of the oral and nasal
/// branches (`response`).
template <Arithmetic arithmetic>
[[nodiscard]] double evaluate_transfer_with(AcousticWorkspace& workspace, float f);

/// The evaluation of the formant search: the quick form.
[[nodiscard]] inline double evaluate_transfer(AcousticWorkspace& workspace, float f) {
  return evaluate_transfer_with<Arithmetic::quick>(workspace, f);
}

}  // namespace tractus::analysis
