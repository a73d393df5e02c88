/*
 * Turns a mid-sagittal outline into an acoustic area function in cm and cm^2. The outline is first
 * cut into one tube section per outline point, and a section list can then be spread over sections
 * of equal length. A separate step takes the nasal port's area out of one section. Sums run in
 * double and are rounded to float32 at chosen points, so moving a rounding can change results in
 * the last digits.
 */
#include "area_function.hpp"

#include <cmath>

#include "numeric.hpp"

namespace tractus::analysis {

namespace {

constexpr float pi_float32 = 3.1415927f;
// cm_per_unit squared, rounded to float32: cm^2 per square model unit.
constexpr double square_cm_per_square_unit = 0.30250000953674316;
// Sagittal width to cross-sectional area: the power law of each grid line
// is scaled by this factor.
constexpr double area_factor = 1.4;
constexpr float smallest_area = 0.0001f;
constexpr float smallest_length = 0.01f;

}  // namespace

double point_distance(float x1, float y1, float x2, float y2) {
  const double dx = static_cast<double>(x1) - x2;
  const double dy = static_cast<double>(y1) - y2;
  return std::sqrt(dx * dx + dy * dy);
}

// Outline points 0 to n - 3 each start a quadrilateral that ends at the next point pair; the last
// two entries are the lip halves. The diagonal from inner point k to outer point k + 1 splits the
// quadrilateral into two triangles, whose areas are summed.
int outline_to_sections(const Outline& outline, const ModelSpec& spec,
                        std::span<TubeSection, outline_capacity> sections) {
  const auto& a = outline.inner_outline;
  const auto& b = outline.outer_outline;
  const int n = outline.outline_point_count;
  for (int k = 0; k + 2 < n; ++k) {
    const float inner_side = to_float32(point_distance(a[k].x, a[k].y, a[k + 1].x, a[k + 1].y));
    const float outer_side = to_float32(point_distance(b[k].x, b[k].y, b[k + 1].x, b[k + 1].y));
    const float width0 = to_float32(point_distance(a[k].x, a[k].y, b[k].x, b[k].y));
    const float width1 = to_float32(point_distance(a[k + 1].x, a[k + 1].y, b[k + 1].x, b[k + 1].y));
    const float diagonal = to_float32(point_distance(b[k + 1].x, b[k + 1].y, a[k].x, a[k].y));
    // Heron's formula for the two triangles on either side of the diagonal.
    const float s1 = to_float32((static_cast<double>(diagonal) + width1 + inner_side) * 0.5);
    const double area1 =
        std::sqrt(static_cast<double>(s1) * (s1 - static_cast<double>(diagonal)) *
                  (s1 - static_cast<double>(width1)) * (s1 - static_cast<double>(inner_side)));
    const double s2 = (static_cast<double>(diagonal) + width0 + outer_side) * 0.5;
    const float area2 =
        to_float32(std::sqrt(s2 * (s2 - diagonal) * (s2 - width0) * (s2 - outer_side)));
    // Midline length: distance between the midpoints of the two boundaries.
    const float midline =
        to_float32(0.5 * point_distance(to_float32(a[k].x + static_cast<double>(b[k].x)),
                                        to_float32(a[k].y + static_cast<double>(b[k].y)),
                                        to_float32(a[k + 1].x + static_cast<double>(b[k + 1].x)),
                                        to_float32(a[k + 1].y + static_cast<double>(b[k + 1].y))));
    sections[k].length = to_float32(static_cast<double>(midline) * cm_per_unit);
    // Area over midline length gives the mean width in model units, and cm_per_unit turns it into
    // cm. A unit square gives (0.5 + 0.5) * 0.55 / 1 = 0.55 cm.
    const double mean_width = (area1 + area2) * cm_per_unit / midline;
    const int j = spec.first_tongue_line + k - 2;
    sections[k].area = to_float32(std::pow(mean_width, static_cast<double>(spec.area_exponent[j])) *
                                  spec.area_multiplier[j] * area_factor);
  }
  if (n >= 2) {
    const float lip_area =
        to_float32(static_cast<double>(outline.lip_half_width) * outline.lip_half_height *
                   pi_float32 * square_cm_per_square_unit);
    // x falls towards the lips, so the difference is positive for a protruding tube; each half
    // gets 0.5 of it.
    const float lip_length =
        to_float32((static_cast<double>(a[n - 2].x) - a[n - 1].x) * cm_per_unit * 0.5);
    for (int k = n - 2; k < n; ++k) sections[k] = {lip_area, lip_length};
  }
  // The negated tests also catch NaN, which a plain `<= 0` would let through. NaN can arise when
  // rounding makes a Heron product negative for a flat triangle, or when 0 is divided by a zero
  // midline.
  for (int k = 0; k < n; ++k) {
    if (!(sections[k].area > 0.0f)) sections[k].area = smallest_area;
    if (!(sections[k].length > 0.0f)) sections[k].length = smallest_length;
  }
  return n;
}

// Walks both lists once, with `consumed` as the input position and `end` as the output position.
// Input lengths 1, 2, 3 with areas 6, 2, 4 into three outputs give h = 2. The first output is (6 *
// 1 + 2 * 1) / 2 = 4, the second (2 * 1 + 4 * 1) / 2 = 3, and the third lies wholly in the last
// input, so it is 4.
void resample_sections(std::span<const TubeSection> input, std::span<TubeSection> output) {
  const std::size_t n = input.size();
  const std::size_t m = output.size();
  if (n == 0 || m == 0) return;
  double total_length = 0.0;
  for (const TubeSection& section : input) total_length = to_float32(total_length + section.length);
  const float h = to_float32(total_length / static_cast<double>(m));
  for (TubeSection& section : output) section.length = h;

  float end = 0.0f;           // end of the current output section
  double consumed = 0.0;      // end of the input consumed so far
  double volume = 0.0;        // area x length consumed since the output began
  float previous_end = 0.0f;  // end of the input before the last one consumed
  float previous_volume = 0.0f;
  std::size_t i = 0;
  std::size_t j = 0;
  while (j < m) {
    end = to_float32(static_cast<double>(end) + h);
    bool consumed_any = false;
    // Takes input until it reaches past `end`. The state before the last section taken is kept
    // because only part of that section, from previous_end to `end`, belongs to this output.
    while (i < n && consumed <= end) {
      previous_end = to_float32(consumed);
      previous_volume = to_float32(volume);
      consumed += input[i].length;
      volume += static_cast<double>(input[i].area) * input[i].length;
      ++i;
      consumed_any = true;
    }
    // With positive lengths the first pass takes at least one section, so i - 1 is a valid index
    // from then on.
    const float current_area = input[i - 1].area;
    if (consumed_any) {
      output[j].area =
          to_float32((previous_volume + static_cast<double>(current_area) *
                                            (end - static_cast<double>(previous_end))) /
                     h);
    } else {
      // Reached when the input has run out or rounding left `end` short of `consumed`; the output
      // then lies in the section taken last.
      output[j].area = current_area;
    }
    ++j;
    // Output sections that end inside the current input section.
    while (j < m && static_cast<double>(end) + h <= consumed) {
      end = to_float32(static_cast<double>(end) + h);
      output[j].area = current_area;
      ++j;
    }
    // The part of the current input section beyond `end` is carried over as the next output's
    // starting volume.
    volume = (consumed - end) * current_area;
  }
  output[m - 1].area = input[n - 1].area;
}

float cut_nasal_coupling(std::span<TubeSection> area_function, int coupling_section,
                         float coupling_area) {
  float& coupled_area = area_function[static_cast<std::size_t>(coupling_section)].area;
  // The comparison is negated so that NaN falls into the clamp. A section of 3 cm^2 asked for 1
  // keeps 2 and returns 1; asked for 5 it keeps 0 and returns 3. No minimum area is applied here,
  // so the section can end at exactly zero.
  if (!(coupling_area < coupled_area)) coupling_area = coupled_area;
  coupled_area = to_float32(static_cast<double>(coupled_area) - coupling_area);
  return coupling_area;
}

}  // namespace tractus::analysis
