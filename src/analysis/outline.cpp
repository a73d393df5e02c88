/*
 * Lays the measuring lines over the tract and then draws the inner and outer outlines along them.
 * build_grid fixes a start point and a unit direction for each line from the model alone.
 * build_outline turns the seven parameters into distances through evaluate_group and measures them
 * off along those lines, so the grid has to be built first and from the same model. Both functions
 * reset their result before filling it, and intermediate values are evaluated in double and stored
 * as float32.
 */
#include "outline.hpp"

#include <cmath>

#include "numeric.hpp"

namespace tractus::analysis {

namespace {

// Degrees to radians with pi and 1/180 as float32, the product rounded once.
constexpr float pi_float32 = 3.1415927f;
constexpr float one_over_180 = 0.0055555557f;
constexpr double half_pi = static_cast<double>(pi_float32) / 2.0;  // 1.5707963705062866

float radians(float degrees) {
  return to_float32(static_cast<double>(degrees) * pi_float32 * one_over_180);
}

Point vector_at(double length, double angle) {
  return {to_float32(length * std::cos(angle)), to_float32(length * std::sin(angle))};
}

Point shifted(Point origin, double times, Point offset) {
  return {to_float32(origin.x + times * offset.x), to_float32(origin.y + times * offset.y)};
}

}  // namespace

void build_grid(const ModelSpec& spec, SemipolarGrid& grid) {
  grid = SemipolarGrid{};
  const int larynx_lines = spec.larynx_side_lines;
  const int polar_lines = spec.polar_lines;
  const int line_count = spec.grid_line_count();
  grid.line_count = line_count;
  // The quotient is rounded to float32 before being widened again, so the offsets below start from
  // the stored value.
  const double spacing = to_float32(static_cast<double>(spec.grid_spacing) / model_unit);
  const Point origin{static_cast<float>(spec.origin_x), static_cast<float>(spec.origin_y)};
  const float first_angle = radians(spec.first_angle);
  const float angle_step = radians(spec.angle_step);

  // Lines parallel to the first polar direction, stacked away from the origin.
  const Point larynx_offset = vector_at(spacing, first_angle - half_pi);
  const Point larynx_line = vector_at(line_length, first_angle);
  for (int i = 0; i < larynx_lines; ++i) {
    grid.inner_point[i] = shifted(origin, larynx_lines - 1 - i, larynx_offset);
    grid.outer_point[i] = shifted(grid.inner_point[i], 1.0, larynx_line);
  }
  // Lines fanning out from the origin.
  for (int i = larynx_lines; i < larynx_lines + polar_lines; ++i) {
    // Counting from 1 avoids a duplicate, because the last larynx line already leaves the origin
    // at first_angle.
    const int k = i - larynx_lines + 1;
    const float angle = to_float32(first_angle + static_cast<double>(k) * angle_step);
    grid.inner_point[i] = origin;
    grid.outer_point[i] = shifted(origin, 1.0, vector_at(line_length, angle));
  }
  // Lines parallel to the last polar direction, stacked toward the lips.
  const float last_angle = to_float32(first_angle + static_cast<double>(polar_lines) * angle_step);
  const Point lip_offset = vector_at(spacing, last_angle + half_pi);
  const Point lip_line = vector_at(line_length, last_angle);
  for (int i = larynx_lines + polar_lines; i < line_count; ++i) {
    // Also counted from 1, since the last polar line already occupies the origin at last_angle.
    // With 2 larynx and 3 polar lines, i = 5 gives r = 1.
    const int r = i - larynx_lines - polar_lines + 1;
    grid.inner_point[i] = shifted(origin, r, lip_offset);
    grid.outer_point[i] = shifted(grid.inner_point[i], 1.0, lip_line);
  }
  for (int i = 0; i < line_count; ++i) {
    const double dx = static_cast<double>(grid.outer_point[i].x) - grid.inner_point[i].x;
    const double dy = static_cast<double>(grid.outer_point[i].y) - grid.inner_point[i].y;
    const double length = std::sqrt(dx * dx + dy * dy);
    // Taken from the stored end points, so the direction includes their float32 rounding. The ends
    // lie about line_length apart, which keeps the divisor away from zero.
    grid.direction[i] = {to_float32(dx / length), to_float32(dy / length)};
  }
}

// Each variable is its mean plus its deviation times the loading-weighted sum of the parameters. A
// mean of 2, deviation 0.5 and sum 3 give 3.5. The parameter order must match the loading columns,
// and there must be no more parameters than columns.
std::array<float, tongue_variable_capacity> evaluate_group(const FactorGroup& group,
                                                           std::span<const float> parameters) {
  std::array<float, tongue_variable_capacity> values{};
  for (int v = 0; v < group.variable_count; ++v) {
    double sum = 0.0;
    for (std::size_t k = 0; k < parameters.size(); ++k) {
      sum += static_cast<double>(group.loadings[v][k]) * parameters[k];
    }
    values[v] = to_float32(group.means[v] + static_cast<double>(group.deviations[v]) * sum);
  }
  return values;
}

void build_outline(const ModelSpec& spec, const SemipolarGrid& grid,
                   const std::array<float, articulatory_parameter_count>& AMpar, Outline& outline) {
  outline = Outline{};
  // AMpar[0] enters all three groups as their first column, so changing it moves tongue, lips and
  // larynx together.
  const std::array<float, 4> tongue_parameters{AMpar[0], AMpar[1], AMpar[2], AMpar[3]};
  const std::array<float, 3> lip_parameters{AMpar[0], AMpar[4], AMpar[5]};
  const std::array<float, 2> larynx_parameters{AMpar[0], AMpar[6]};
  const auto tongue = evaluate_group(spec.tongue_group, tongue_parameters);
  auto lip = evaluate_group(spec.lip_group, lip_parameters);
  const auto larynx = evaluate_group(spec.larynx_group, larynx_parameters);
  // Lip sizes cannot be negative: a closed lip tube has zero height.
  for (float& value : lip) {
    // The negated test also turns NaN into zero, which value < 0 would let through.
    if (!(value >= 0.0f)) value = 0.0f;
  }

  // The larynx values are offsets from the grid origin of the drawing.
  constexpr double x0 = drawing_origin;
  constexpr double y0 = drawing_origin;
  auto& inner = outline.inner_outline;
  auto& outer = outline.outer_outline;
  inner[0] = {to_float32(x0 + larynx[1]), to_float32(y0 + larynx[2])};
  outer[0] = {to_float32(x0 + larynx[3]), to_float32(y0 + larynx[4])};

  const int first = spec.first_tongue_line;
  const int last = spec.last_tongue_line;
  int m = 0;
  for (int g = first; g <= last; ++g) {
    // g indexes the grid, while j indexes the wall distances and, shifted by one, the tongue
    // variables; variable 0 is not used for drawing.
    const int j = g - first;
    const float wall = spec.wall_distances[j];
    // The tongue never passes the outer wall.
    const float tongue_distance = tongue[j + 1] < wall ? tongue[j + 1] : wall;
    const Point tongue_point = shifted(grid.inner_point[g], tongue_distance, grid.direction[g]);
    const Point wall_point = shifted(grid.inner_point[g], wall, grid.direction[g]);
    // Point 1 is the midpoint between the larynx point and the first tongue line, on both
    // outlines.
    if (g == first) {
      inner[1] = {to_float32(0.5 * (static_cast<double>(inner[0].x) + tongue_point.x)),
                  to_float32(0.5 * (static_cast<double>(inner[0].y) + tongue_point.y))};
      outer[1] = {to_float32(0.5 * (static_cast<double>(outer[0].x) + wall_point.x)),
                  to_float32(0.5 * (static_cast<double>(outer[0].y) + wall_point.y))};
    }
    // Indices 0 and 1 are taken, so tongue points start at 2. m outlives the loop to place the lip
    // points: 25 lines end at m = 26, the lips take 27 and 28, and the count is 29.
    m = j + 2;
    inner[m] = tongue_point;
    outer[m] = wall_point;
  }

  // The lip tube: a box in front of the lip reference point.
  const float lip_protrusion = lip[1];
  const float lip_height = lip[2];
  outer[m + 1] = {to_float32(x0 + spec.lip_ref_x),
                  to_float32(y0 + spec.lip_offset + static_cast<double>(spec.lip_ref_y))};
  // The height is measured down from the outer edge, and the protrusion runs toward smaller x.
  inner[m + 1] = {outer[m + 1].x, to_float32(static_cast<double>(outer[m + 1].y) - lip_height)};
  outer[m + 2] = {to_float32(static_cast<double>(outer[m + 1].x) - lip_protrusion), outer[m + 1].y};
  inner[m + 2] = {outer[m + 2].x, inner[m + 1].y};
  outline.outline_point_count = m + 3;
  outline.lip_half_width = to_float32(0.5 * lip[3]);
  outline.lip_half_height = to_float32(0.5 * lip_height);
}

}  // namespace tractus::analysis
