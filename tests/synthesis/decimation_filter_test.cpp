// The windowed-sinc decimation filter.
#include "decimation_filter.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "vector_width.hpp"

namespace tractus::synthesis {
namespace {

// Checks the design of a decimate-by-3 filter and then its output, sample by sample. The filter
// object holds the taps, a ring of past inputs and the write position, so design comes first and
// every call advances the state that later outputs depend on. This helper dirties the ring and the
// position beforehand, so that a design that failed to clear them would show.
DecimationFilter designed() {
  DecimationFilter filter;
  filter.delay_line.fill(9.0f);
  filter.write_position = 37;
  design_decimation_filter(filter, 3);
  return filter;
}

TEST(DesignDecimationFilter, TapsOfAHammingWindowedLowPass) {
  const DecimationFilter filter = designed();
  // Tap 50 is the centre. It holds half of the sinc's peak of 0.3 because the symmetric sum counts
  // it twice.
  EXPECT_FLOAT_EQ(filter.taps[50], 0.15f);
  EXPECT_NEAR(filter.taps[49], 0.25728, 1e-5);
  EXPECT_NEAR(filter.taps[48], 0.15082, 1e-5);
  EXPECT_NEAR(filter.taps[45], -0.062229, 1e-6);
  EXPECT_NEAR(filter.taps[1], 0.00042521, 1e-8);
  // These taps lie a multiple of 10 steps from the centre, where sin(0.3 * pi * d) is zero apart
  // from rounding.
  for (std::size_t i : {0, 10, 20, 30, 40}) EXPECT_NEAR(filter.taps[i], 0.0, 3e-8) << i;
  EXPECT_EQ(filter.write_position, 0);
  for (float slot : filter.delay_line) EXPECT_EQ(slot, 0.0f);
}

TEST(DecimationFilter, ImpulseResponseIsSymmetricAboutFiftyOneSteps) {
  DecimationFilter filter = designed();
  const auto& taps = filter.taps;
  for (int age = 0; age < 130; ++age) {
    const double out = decimation_filter(filter, true, age == 0 ? 1.0f : 0.0f);
    double expected = 0.0;
    // Tap 0 serves ages 0 and 1, and the impulse is gone from age 101 on.
    if (age == 0) expected = taps[0];
    if (age >= 1 && age <= 50) expected = taps[static_cast<std::size_t>(age - 1)];
    if (age == 51) expected = 2.0 * taps[50];
    if (age >= 52 && age <= 100) expected = taps[static_cast<std::size_t>(101 - age)];
    EXPECT_FLOAT_EQ(static_cast<float>(out), static_cast<float>(expected)) << "age " << age;
  }
}

TEST(DecimationFilter, ConstantGivesTwiceTheTapSum) {
  DecimationFilter filter = designed();
  double out = 0.0;
  // The last step, n = 302, has remainder 2 and so emits; by then the constant has filled the
  // whole ring.
  for (int n = 0; n < 303; ++n) out = decimation_filter(filter, n % 3 == 2, 2.0f);
  const double tap_sum = std::accumulate(filter.taps.begin(), filter.taps.end(), 0.0);
  EXPECT_NEAR(out, 2.0 * 2.0 * tap_sum, 1e-6);
  // Close to unity gain at 0 Hz.
  EXPECT_NEAR(2.0 * tap_sum, 1.0, 0.01);
}

// A step that emits nothing still moves the write position on, because its input is needed by
// later outputs.
TEST(DecimationFilter, WithoutEmitReturnsTheInput) {
  DecimationFilter filter = designed();
  EXPECT_EQ(decimation_filter(filter, false, 0.25f), 0.25);
  EXPECT_EQ(filter.write_position, 1);
}

}  // namespace
}  // namespace tractus::synthesis

namespace tractus::synthesis {
namespace {

// The products of the taps share vector instructions at the wider widths;
// every width the processor runs gives every output of the standard one,
// bit for bit, over a signal that fills the ring many times over.
TEST(DecimationFilter, EveryWidthGivesTheStandardOutputs) {
  DecimationFilter standard;
  design_decimation_filter(standard, 3);
  for (const VectorWidth width : available_vector_widths()) {
    DecimationFilter filter;
    design_decimation_filter(filter, 3);
    // A fresh copy per width starts the reference from an empty ring, just like the filter under
    // test.
    DecimationFilter reference = standard;
    for (int n = 0; n < 1000; ++n) {
      const auto x = static_cast<float>(std::sin(n * 0.37) * (1.0 + 0.001 * n));
      const bool emit = n % 3 == 2;
      ASSERT_EQ(decimation_filter(filter, emit, x, width), decimation_filter(reference, emit, x))
          << "width " << static_cast<int>(width) << ", step " << n;
    }
  }
}

}  // namespace
}  // namespace tractus::synthesis
