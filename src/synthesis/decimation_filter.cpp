#include "decimation_filter.hpp"

#include <cmath>

#include "numeric.hpp"
#include "synthesis_constants.hpp"
#include "vector_width.hpp"

namespace tractus::synthesis {
namespace {

// 2 pi_f and 0.9 pi_f as doubles, and 1/(2 pi_f).
constexpr double two_pi = 6.283185958862305;
constexpr double cut_off_angle = 2.827433681488037;
constexpr double one_over_two_pi = 0.15915492658458097;

}  // namespace

void design_decimation_filter(DecimationFilter& filter, std::int32_t substeps) {
  constexpr int centre = DecimationFilter::tap_count - 1;
  filter.write_position = 0;
  filter.delay_line.fill(0.0f);
  const float window_step = to_float32(two_pi / (DecimationFilter::line_length - 1));
  // Radians per simulation step, 0.9 of the output rate's Nyquist frequency, so substeps must not
  // be 0.
  const double cut_off = cut_off_angle / substeps;
  // Stops before the centre, where m = 0 would divide by zero.
  for (int i = 0; i < centre; ++i) {
    const int m = i - centre;
    const double window = 0.54 - 0.46 * std::cos(i * static_cast<double>(window_step));
    filter.taps[static_cast<std::size_t>(i)] =
        to_float32(window * std::sin(cut_off * m) / (m * static_cast<double>(pi_f)));
  }
  // Half the centre value: the evaluation counts the centre twice.
  filter.taps[centre] = to_float32(cut_off * one_over_two_pi);
}

namespace {

// The products of the taps with the pairs of slots around the newest
// value, which does not depend on one another, so that they share vector
// instructions; inlined into each form of the instruction set.
using TapProducts = std::array<double, static_cast<std::size_t>(DecimationFilter::tap_count)>;

[[gnu::always_inline]] inline void tap_products_body(const DecimationFilter& filter,
                                                     std::size_t position, TapProducts& products) {
  constexpr int length = DecimationFilter::line_length;
  // Tap j weighs the pair of slots j after and j + 1 before the newest
  // value, around the ring: slots position + j and, in the second copy,
  // position + length - 1 - j.
  const float* forward = &filter.delay_line[position];
  const float* backward = &filter.delay_line[position + length - 1];
  for (std::size_t j = 0; j < products.size(); ++j) {
    products[j] = (static_cast<double>(forward[j]) + *(backward - j)) * filter.taps[j];
  }
}

#if defined(__x86_64__) && defined(__GNUC__)
// Four products per instruction, then eight; each lane converts, adds and
// multiplies as the scalar form does.
__attribute__((target("avx2"))) void tap_products_avx2(const DecimationFilter& filter,
                                                       std::size_t position,
                                                       TapProducts& products) {
  tap_products_body(filter, position, products);
}

TRACTUS_AVX512_LOOP void tap_products_avx512(const DecimationFilter& filter, std::size_t position,
                                             TapProducts& products) {
  tap_products_body(filter, position, products);
}
#endif

void tap_products(const DecimationFilter& filter, std::size_t position, TapProducts& products,
                  VectorWidth width) {
#if defined(__x86_64__) && defined(__GNUC__)
  if (width == VectorWidth::avx512) {
    tap_products_avx512(filter, position, products);
    return;
  }
  if (width == VectorWidth::avx2) {
    tap_products_avx2(filter, position, products);
    return;
  }
#endif
  (void)width;
  tap_products_body(filter, position, products);
}

}  // namespace

double decimation_filter(DecimationFilter& filter, bool emit, float x, VectorWidth width) {
  constexpr int length = DecimationFilter::line_length;
  if (filter.write_position == length) filter.write_position = 0;
  const auto position = static_cast<std::size_t>(filter.write_position);
  filter.delay_line[position] = x;
  filter.delay_line[position + length] = x;
  double result = x;
  if (emit) {
    TapProducts products;
    tap_products(filter, position, products, width);
    // The sum takes the products in order.
    double sum = 0.0;
    for (const double product : products) sum = sum + product;
    result = sum;
  }
  filter.write_position = static_cast<std::int32_t>(position) + 1;
  return result;
}

}  // namespace tractus::synthesis
