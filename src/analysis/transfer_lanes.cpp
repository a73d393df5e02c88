#include "transfer_lanes.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "formants.hpp"
#include "transfer_function.hpp"

namespace tractus::analysis {

namespace {

// GCC and Clang vector types: each operator acts lane by lane with the
// rounding of the scalar operator, and the conversions round each lane as
// a scalar conversion would.
constexpr std::size_t lanes = transfer_lane_count;
using DoubleLanes = double __attribute__((vector_size(lanes * sizeof(double))));
using FloatLanes = float __attribute__((vector_size(lanes * sizeof(float))));

/// Each lane of x rounded to float32 and held in double precision. The
/// generic conversion of the vector types goes through memory on x86-64;
/// there each pair of lanes takes the two SSE2 conversions instead.
DoubleLanes rounded(DoubleLanes x) {
#if defined(__SSE2__)
  constexpr std::size_t pairs = lanes / 2;
  __m128d halves[pairs];
  std::memcpy(halves, &x, sizeof x);
  for (__m128d& half : halves) half = _mm_cvtps_pd(_mm_cvtpd_ps(half));
  std::memcpy(&x, halves, sizeof x);
  return x;
#else
  return __builtin_convertvector(__builtin_convertvector(x, FloatLanes), DoubleLanes);
#endif
}

/// Complex values stored as float32, held in double precision: every
/// operation on them reads them as the scalar code reads its float32
/// values, widened to double.
struct ComplexLanes {
  DoubleLanes re;
  DoubleLanes im;
};

ComplexLanes broadcast(ComplexF z) {
  ComplexLanes lanes_of{};
  for (std::size_t j = 0; j < lanes; ++j) {
    lanes_of.re[j] = z.re;
    lanes_of.im[j] = z.im;
  }
  return lanes_of;
}

// The steps of cx_add and cx_mul_add, lane by lane.
ComplexLanes lanes_add(ComplexLanes a, ComplexLanes b) {
  return {rounded(a.re + b.re), rounded(a.im + b.im)};
}
/// a + b * c
ComplexLanes lanes_mul_add(ComplexLanes a, ComplexLanes b, ComplexLanes c) {
  const DoubleLanes re = (c.re * b.re + a.re) - b.im * c.im;
  const DoubleLanes im = (c.re * b.im + c.im * b.re) + a.im;
  return {rounded(re), rounded(im)};
}

/// ComplexDivisor<Arithmetic::quick>, lane by lane.
class DivisorLanes {
 public:
  explicit DivisorLanes(ComplexLanes b) {
    const DoubleLanes inverse_norm = 1.0 / (b.im * b.im + b.re * b.re);
    re_ = b.re * inverse_norm;
    im_ = b.im * inverse_norm;
  }
  [[nodiscard]] ComplexLanes divide(ComplexLanes a) const {
    return {rounded(a.im * im_ + a.re * re_), rounded(a.im * re_ - a.re * im_)};
  }
  [[nodiscard]] ComplexLanes reciprocal() const { return {rounded(re_), -rounded(im_)}; }

 private:
  DoubleLanes re_;
  DoubleLanes im_;
};

/// FrequencyTerms of each lane.
struct FrequencyLanes {
  DoubleLanes frequency;
  DoubleLanes root;
  DoubleLanes root_float32;
  DoubleLanes inverse;
};

FrequencyLanes frequency_lanes(const float* freqs) {
  FrequencyLanes lanes_of{};
  for (std::size_t j = 0; j < lanes; ++j) {
    const FrequencyTerms terms = frequency_terms(freqs[j]);
    lanes_of.frequency[j] = terms.frequency;
    lanes_of.root[j] = terms.root;
    lanes_of.root_float32[j] = terms.root_float32;
    lanes_of.inverse[j] = terms.inverse;
  }
  return lanes_of;
}

/// series_impedance and first_series_impedance: `root` is the rounded or
/// the unrounded root.
ComplexLanes series_lanes(const TubeElement& e, const DoubleLanes& root, const FrequencyLanes& t) {
  return {rounded(root * static_cast<double>(e.series_r)),
          rounded(t.frequency * static_cast<double>(e.series_l))};
}

/// shunt_admittance<Arithmetic::quick>, lane by lane.
ComplexLanes shunt_lanes(const TubeElement& e, const FrequencyLanes& t, bool walls_on) {
  if (!walls_on) {
    return {rounded(t.root_float32 * static_cast<double>(e.shunt_g)),
            rounded(t.frequency * static_cast<double>(e.shunt_c))};
  }
  const DoubleLanes compliance_term = t.inverse * e.inverse_wall_c;
  const DoubleLanes x = t.frequency * static_cast<double>(e.wall_m) - compliance_term;
  const DoubleLanes x_stored = rounded(x);
  const double wall_r = e.wall_r;
  const DoubleLanes d = rounded(1.0 / (x * x_stored + wall_r * wall_r));
  return {rounded(t.root_float32 * static_cast<double>(e.shunt_g) + d * wall_r),
          rounded(t.frequency * static_cast<double>(e.shunt_c) - d * x_stored)};
}

ComplexLanes admittance_lanes(const AcousticWorkspace& workspace, const Opening& opening,
                              const float* freqs) {
  ComplexLanes admittance{};
  for (std::size_t j = 0; j < lanes; ++j) {
    const ComplexF y = opening_admittance<Arithmetic::quick>(workspace, opening, freqs[j]);
    admittance.re[j] = y.re;
    admittance.im[j] = y.im;
  }
  return admittance;
}

/// The continuants of a branch, lane by lane: node j at 2j (real parts)
/// and 2j + 1 (imaginary parts) of the branch's lane storage.
class ContinuantLanes {
 public:
  explicit ContinuantLanes(Branch& branch) : storage_(branch.lane_continuants.data()) {}
  void put(int node, const ComplexLanes& z) {
    std::memcpy(slot(node), &z.re, sizeof z.re);
    std::memcpy(slot(node) + lanes, &z.im, sizeof z.im);
  }
  [[nodiscard]] ComplexLanes at(int node) const {
    ComplexLanes z;
    std::memcpy(&z.re, slot(node), sizeof z.re);
    std::memcpy(&z.im, slot(node) + lanes, sizeof z.im);
    return z;
  }

 private:
  [[nodiscard]] double* slot(int node) const {
    return storage_ + 2 * lanes * static_cast<std::size_t>(node);
  }
  double* storage_;
};

/// The continuant recursion of ContinuantSweep<false>, lane by lane, with
/// the impedances and admittances formed as it goes. `kept` stores every
/// continuant for the back substitution; the glottal branch needs only its
/// last two.
class SweepLanes {
 public:
  SweepLanes(Branch& branch, ComplexLanes termination, const FrequencyLanes& terms, bool walls_on)
      : branch_(branch),
        kept_(branch),
        terms_(terms),
        walls_on_(walls_on),
        before_previous_(termination),
        previous_(lanes_mul_add(broadcast({1.0f, 0.0f}), termination,
                                series_lanes(branch.elements[0], terms.root, terms))) {
    kept_.put(0, termination);
    kept_.put(1, previous_);
  }

  [[nodiscard]] int section_count() const { return branch_.section_count; }

  /// Through the shunt and then the series branch of element k (1 .. N).
  void pass_element(int k) {
    const TubeElement& e = branch_.elements[static_cast<std::size_t>(k)];
    advance(2 * k, shunt_lanes(e, terms_, walls_on_));
    advance(2 * k + 1, series_lanes(e, terms_.root_float32, terms_));
  }

  /// junction_share<Arithmetic::quick>
  [[nodiscard]] ComplexLanes drive(bool excited) const {
    return excited ? DivisorLanes(previous_).reciprocal() : ComplexLanes{};
  }
  [[nodiscard]] ComplexLanes admittance() const {
    return DivisorLanes(previous_).divide(before_previous_);
  }

 private:
  void advance(int node, ComplexLanes z) {
    const ComplexLanes value = lanes_mul_add(before_previous_, previous_, z);
    kept_.put(node, value);
    before_previous_ = previous_;
    previous_ = value;
  }

  Branch& branch_;
  ContinuantLanes kept_;
  const FrequencyLanes& terms_;
  bool walls_on_;
  ComplexLanes before_previous_;
  ComplexLanes previous_;
};

/// BackSubstitution<Arithmetic::quick>, lane by lane: nodes 2N + 1 .. 1.
class BackSubstitutionLanes {
 public:
  BackSubstitutionLanes(Branch& branch, ComplexLanes junction_pressure)
      : kept_(branch), node_(branch.end_index), next_(junction_pressure) {}

  [[nodiscard]] bool finished() const { return node_ < 1; }

  void step() {
    const ComplexLanes before = kept_.at(node_ - 1);
    const DoubleLanes negated_re = -before.re;
    const ComplexLanes numerator{rounded(before.im * next_.im - next_.re * before.re),
                                 rounded(next_.im * negated_re - next_.re * before.im)};
    next_ = DivisorLanes(kept_.at(node_)).divide(numerator);
    --node_;
  }

  /// The response of node 1 once finished.
  [[nodiscard]] const ComplexLanes& opening_response() const { return next_; }

 private:
  ContinuantLanes kept_;
  int node_;
  ComplexLanes next_;
};

/// The steps of opening_response_with<Arithmetic::quick> for `lanes`
/// frequencies.
ComplexLanes opening_response_lanes(AcousticWorkspace& workspace, const float* freqs) {
  const FrequencyLanes terms = frequency_lanes(freqs);
  const bool walls_on = workspace.walls_on;
  const bool nasal_on = workspace.nasal_on;

  SweepLanes glottal(workspace.glottal, ComplexLanes{}, terms, walls_on);
  SweepLanes oral(workspace.oral, admittance_lanes(workspace, workspace.lips, freqs), terms,
                  walls_on);
  ComplexLanes total_drive;
  ComplexLanes total_admittance;
  if (nasal_on) {
    SweepLanes nasal(workspace.nasal, admittance_lanes(workspace, workspace.nostrils, freqs), terms,
                     walls_on);
    const int longest =
        std::max({glottal.section_count(), oral.section_count(), nasal.section_count()});
    for (int k = 1; k <= longest; ++k) {
      if (k <= glottal.section_count()) glottal.pass_element(k);
      if (k <= oral.section_count()) oral.pass_element(k);
      if (k <= nasal.section_count()) nasal.pass_element(k);
    }
    total_drive = lanes_add(glottal.drive(true), lanes_add(oral.drive(false), nasal.drive(false)));
    total_admittance =
        lanes_add(glottal.admittance(), lanes_add(oral.admittance(), nasal.admittance()));
  } else {
    const int longest = std::max(glottal.section_count(), oral.section_count());
    for (int k = 1; k <= longest; ++k) {
      if (k <= glottal.section_count()) glottal.pass_element(k);
      if (k <= oral.section_count()) oral.pass_element(k);
    }
    total_drive = lanes_add(glottal.drive(true), oral.drive(false));
    total_admittance = lanes_add(glottal.admittance(), oral.admittance());
  }
  const ComplexLanes junction_pressure = DivisorLanes(total_admittance).divide(total_drive);

  BackSubstitutionLanes lips(workspace.oral, junction_pressure);
  if (!nasal_on) {
    while (!lips.finished()) lips.step();
    return lips.opening_response();
  }
  BackSubstitutionLanes nose(workspace.nasal, junction_pressure);
  while (!lips.finished() || !nose.finished()) {
    if (!lips.finished()) lips.step();
    if (!nose.finished()) nose.step();
  }
  return lanes_add(lips.opening_response(), nose.opening_response());
}

}  // namespace

void opening_responses(AcousticWorkspace& workspace, std::span<const float> freqs,
                       std::span<ComplexF> responses) {
  for (std::size_t first = 0; first < freqs.size(); first += lanes) {
    // A last group that is not full repeats its last frequency.
    const std::size_t count = std::min(lanes, freqs.size() - first);
    float group[lanes];
    for (std::size_t j = 0; j < lanes; ++j) group[j] = freqs[first + std::min(j, count - 1)];
    const ComplexLanes response = opening_response_lanes(workspace, group);
    for (std::size_t j = 0; j < count; ++j) {
      responses[first + j] = {static_cast<float>(response.re[j]),
                              static_cast<float>(response.im[j])};
    }
  }
}

void transfer_levels(AcousticWorkspace& workspace, std::span<const float> freqs,
                     std::span<double> levels) {
  for (std::size_t first = 0; first < freqs.size(); first += lanes) {
    const std::size_t count = std::min(lanes, freqs.size() - first);
    ComplexF group[lanes];
    opening_responses(workspace, freqs.subspan(first, count), std::span(group, count));
    for (std::size_t j = 0; j < count; ++j) levels[first + j] = level_of(cx_abs(group[j]));
  }
}

}  // namespace tractus::analysis
