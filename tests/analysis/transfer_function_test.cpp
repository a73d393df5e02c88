// The transfer ratio of the ladder network and its complex helpers.
#include "transfer_function.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <random>

#include "acoustic_fixture.hpp"
#include "tube_elements.hpp"

namespace tractus::analysis {
namespace {

TEST(ComplexHelpers, AgreeWithDoubleComplexArithmetic) {
  const ComplexF a{1.5f, -2.0f};
  const ComplexF b{-0.25f, 3.0f};
  const ComplexF c{4.0f, 0.5f};
  const std::complex<double> za(1.5, -2.0), zb(-0.25, 3.0), zc(4.0, 0.5);
  const auto expect = [](ComplexF actual, std::complex<double> wanted) {
    EXPECT_FLOAT_EQ(actual.re, static_cast<float>(wanted.real()));
    EXPECT_FLOAT_EQ(actual.im, static_cast<float>(wanted.imag()));
  };
  expect(cx_add(a, b), za + zb);
  expect(cx_sub(a, b), za - zb);
  expect(cx_scale(2.5f, a), 2.5 * za);
  expect(cx_mul_add(a, b, c), za + zb * zc);
  expect(cx_mul_sub(a, b, c), za - zb * zc);
  expect(cx_div(a, b), za / zb);
  expect(cx_recip(b), 1.0 / zb);
  EXPECT_DOUBLE_EQ(cx_abs(a), 2.5);
}

/// Distance of two finite floats in units in the last place (0: equal).
std::int64_t ulps_apart(float a, float b) {
  const auto ordered = [](float x) {
    const auto bits = std::bit_cast<std::int32_t>(x);
    return bits < 0 ? -static_cast<std::int64_t>(bits & 0x7fffffff) : std::int64_t{bits};
  };
  return std::abs(ordered(a) - ordered(b));
}

// The quick quotient and reciprocal multiply by 1/|b|^2 formed once. Over
// operands spread across the magnitudes the ladder meets (continuants up to
// 1e9, admittances down to 1e-6) every component stays within one float32
// ulp of the plain division, and nearly all are identical.
TEST(ComplexDivisor, QuickFormStaysWithinAnUlpOfPlainDivision) {
  std::mt19937 random(20240611);
  std::uniform_real_distribution<double> exponent(-6.0, 9.0);
  std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
  const auto draw = [&] {
    return cx_make(static_cast<float>(mantissa(random) * std::pow(10.0, exponent(random))),
                   static_cast<float>(mantissa(random) * std::pow(10.0, exponent(random))));
  };
  constexpr int cases = 200000;
  int differing = 0;
  for (int i = 0; i < cases; ++i) {
    const ComplexF a = draw();
    const ComplexF b = draw();
    const ComplexDivisor<Arithmetic::quick> quick(b);
    const ComplexDivisor<Arithmetic::plain> plain(b);
    const ComplexF pairs[][2] = {{quick.divide(a), plain.divide(a)},
                                 {quick.reciprocal(), plain.reciprocal()}};
    for (const auto& pair : pairs) {
      for (const auto& [fast, reference] :
           {std::pair{pair[0].re, pair[1].re}, std::pair{pair[0].im, pair[1].im}}) {
        ASSERT_LE(ulps_apart(fast, reference), 1) << fast << " vs " << reference;
        if (fast != reference) ++differing;
      }
    }
  }
  EXPECT_LT(differing, cases / 10000);  // under 0.01 % of the components
}

// The wall term 1/(f wall_c) as (1/f) * (1/wall_c): the shunt admittances
// over the scan range agree with the plain form to an ulp, for the elements
// of two tracts (where the mass term dominates) and for made-up soft walls
// whose compliance term is of the size of the mass term.
TEST(ShuntAdmittance, QuickWallTermStaysWithinAnUlpOfThePlainForm) {
  AcousticWorkspace workspace;
  const AcousticConfig config;
  std::vector<TubeElement> elements;
  for (const auto& tract : {testing::uniform_tube(), testing::irregular_tract()}) {
    setup_acoustics(config, tract, testing::small_nose(), testing::no_radiation_table(), workspace);
    elements.insert(elements.end(), workspace.oral.elements.begin() + 1,
                    workspace.oral.elements.end());
  }
  for (const float wall_c : {2e-2f, 3e-4f, 7e-6f}) {
    TubeElement soft{0.1f, 0.01f, 2e-5f, 3e-6f, 400.0f, 0.01f, wall_c, 1.0 / wall_c};
    elements.push_back(soft);
  }
  for (float f = 40.0f; f <= 5000.0f; f += 3.7f) {
    const FrequencyTerms terms = frequency_terms(f);
    for (const TubeElement& e : elements) {
      const ComplexF quick = shunt_admittance<Arithmetic::quick>(e, terms, true);
      const ComplexF plain = shunt_admittance<Arithmetic::plain>(e, terms, true);
      ASSERT_LE(ulps_apart(quick.re, plain.re), 1) << f << " Hz, wall_c " << e.wall_c;
      ASSERT_LE(ulps_apart(quick.im, plain.im), 1) << f << " Hz, wall_c " << e.wall_c;
    }
  }
}

class UniformTube : public ::testing::Test {
 protected:
  double at(float f, const AcousticConfig& config,
            const std::vector<TubeSection>& nose = testing::small_nose()) {
    setup_acoustics(config, tube, nose, testing::no_radiation_table(), workspace);
    return evaluate_transfer(workspace, f);
  }
  /// Frequency of the first maximum above 100 Hz on a 5 Hz grid.
  float first_peak(const AcousticConfig& config) {
    setup_acoustics(config, tube, testing::small_nose(), testing::no_radiation_table(), workspace);
    double previous = 0.0;
    for (float f = 100.0f; f < 2000.0f; f += 5.0f) {
      const double value = evaluate_transfer(workspace, f);
      if (value < previous) return f - 5.0f;
      previous = value;
    }
    return 0.0f;
  }
  std::array<TubeSection, area_function_size> tube = testing::uniform_tube();
  AcousticWorkspace workspace;
};

TEST_F(UniformTube, TendsToOneAtLowFrequencyAndRepeats) {
  const AcousticConfig config;
  const double value = at(40.0f, config);
  EXPECT_NEAR(value, 1.0, 0.01);
  EXPECT_EQ(evaluate_transfer(workspace, 40.0f), value);
  (void)evaluate_transfer(workspace, 1234.0f);
  EXPECT_EQ(evaluate_transfer(workspace, 40.0f), value);
}

TEST_F(UniformTube, IdealOpenEndResonatesHigherThanThePiston) {
  AcousticConfig piston;
  AcousticConfig open_end;
  open_end.Rad_boundary = 0;
  const float piston_peak = first_peak(piston);
  const float open_peak = first_peak(open_end);
  EXPECT_GT(piston_peak, 400.0f);
  EXPECT_GT(open_peak, piston_peak);
  EXPECT_NEAR(open_peak, 35000.0f / (4.0f * 17.5f), 40.0f);  // quarter wave, walls lift it a bit
}

TEST_F(UniformTube, RigidWallsRemoveTheWallTerm) {
  AcousticConfig rigid;
  rigid.wall = 0;
  AcousticConfig other;
  other.wall = 3;
  EXPECT_EQ(at(300.0f, rigid), at(300.0f, other));
  AcousticConfig yielding;
  EXPECT_NE(at(300.0f, rigid), at(300.0f, yielding));
}

TEST_F(UniformTube, ClosedVelumBarelyChangesTheNasalBranchResult) {
  AcousticConfig off;
  AcousticConfig on;
  on.nasal_tract = 1;
  on.nasal_coupling_area = 0.0f;  // becomes 0.0001 in the branch
  for (float f : {100.0f, 480.0f, 1500.0f, 3300.0f}) {
    const double without = at(f, off);
    EXPECT_NEAR(at(f, on), without, 0.02 * without) << f;
  }
  on.nasal_coupling_area = 1.0f;
  EXPECT_GT(std::fabs(at(1500.0f, on) - at(1500.0f, off)), 0.05 * at(1500.0f, off));
}

TEST_F(UniformTube, TableRadiationLoadUsesTheLookup) {
  // A table holding the low-ka piston values reproduces Rad_boundary 1 closely.
  AcousticConfig piston;
  AcousticConfig table;
  table.Rad_boundary = 2;
  RadiationTable rt;
  rt.step = 0.001f;
  rt.count = 4000;
  rt.resistance.resize(4000);
  rt.reactance.resize(4000);
  for (int k = 0; k < rt.count; ++k) {
    const double ka = (k + 1) * 0.001;
    rt.resistance[k] = static_cast<float>(ka * ka / 2.0);
    rt.reactance[k] = static_cast<float>(8.0 * ka / (3.0 * 3.14159265358979));
  }
  setup_acoustics(table, tube, testing::small_nose(), rt, workspace);
  const double with_table = evaluate_transfer(workspace, 500.0f);
  EXPECT_NEAR(with_table, at(500.0f, piston), 0.02 * with_table);
}

}  // namespace
}  // namespace tractus::analysis
