#include "decimation_filter.hpp"

#include <cmath>

#include "numeric.hpp"
#include "synthesis_constants.hpp"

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
  const double cut_off = cut_off_angle / substeps;
  for (int i = 0; i < centre; ++i) {
    const int m = i - centre;
    const double window = 0.54 - 0.46 * std::cos(i * static_cast<double>(window_step));
    filter.taps[static_cast<std::size_t>(i)] =
        to_float32(window * std::sin(cut_off * m) / (m * static_cast<double>(pi_f)));
  }
  // Half the centre value: the evaluation counts the centre twice.
  filter.taps[centre] = to_float32(cut_off * one_over_two_pi);
}

double decimation_filter(DecimationFilter& filter, bool emit, float x) {
  constexpr int length = DecimationFilter::line_length;
  constexpr auto taps = static_cast<std::size_t>(DecimationFilter::tap_count);
  if (filter.write_position == length) filter.write_position = 0;
  const auto position = static_cast<std::size_t>(filter.write_position);
  filter.delay_line[position] = x;
  filter.delay_line[position + length] = x;
  double result = x;
  if (emit) {
    // Tap j weighs the pair of slots j after and j + 1 before the newest
    // value, around the ring: slots position + j and, in the second copy,
    // position + length - 1 - j. The products, which do not depend on one
    // another, share vector instructions; the sum takes them in order.
    const float* forward = &filter.delay_line[position];
    const float* backward = &filter.delay_line[position + length - 1];
    std::array<double, taps> products;
    for (std::size_t j = 0; j < taps; ++j) {
      products[j] = (static_cast<double>(forward[j]) + *(backward - j)) * filter.taps[j];
    }
    double sum = 0.0;
    for (const double product : products) sum = sum + product;
    result = sum;
  }
  filter.write_position = static_cast<std::int32_t>(position) + 1;
  return result;
}

}  // namespace tractus::synthesis
