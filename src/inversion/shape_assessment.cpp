// The shape of an analysed tract: length, area range, closures and whether
// the two walls of the outline pass through each other.
#include <algorithm>

#include "tractus/inversion.hpp"

namespace tractus::inversion {

namespace {

using analysis::Point;

// Twice the signed area of the triangle o-a-b: positive when b lies to the
// left of the line from o through a.
double turn(Point o, Point a, Point b) {
  return (double{a.x} - o.x) * (double{b.y} - o.y) - (double{a.y} - o.y) * (double{b.x} - o.x);
}

bool opposite_sides(double first, double second) {
  return (first > 0.0 && second < 0.0) || (first < 0.0 && second > 0.0);
}

// Whether segment p1-p2 passes through segment q1-q2: each has its ends
// strictly on either side of the other. A shared end point or a touch, as
// where the tongue closes against the palate, is not a crossing.
bool segments_cross(Point p1, Point p2, Point q1, Point q2) {
  return opposite_sides(turn(q1, q2, p1), turn(q1, q2, p2)) &&
         opposite_sides(turn(p1, p2, q1), turn(p1, p2, q2));
}

bool outlines_cross(const analysis::AnalysisResult& result) {
  const int count = std::min(result.outline_point_count, analysis::outline_capacity);
  for (int i = 0; i + 1 < count; ++i) {
    for (int j = 0; j + 1 < count; ++j) {
      if (segments_cross(result.inner_outline[i], result.inner_outline[i + 1],
                         result.outer_outline[j], result.outer_outline[j + 1])) {
        return true;
      }
    }
  }
  return false;
}

}  // namespace

bool ShapeAssessment::plausible(double speaker_size) const {
  const double area_scale = speaker_size * speaker_size;
  return length >= shortest_plausible_length * speaker_size &&
         length <= longest_plausible_length * speaker_size &&
         smallest_area >= smallest_plausible_area * area_scale &&
         largest_area <= largest_plausible_area * area_scale && !at_area_floor && !outlines_cross;
}

ShapeAssessment assess_shape(const analysis::AnalysisResult& result) {
  ShapeAssessment shape;
  shape.smallest_area = result.area_function[0].area;
  shape.largest_area = result.area_function[0].area;
  for (const TubeSection& section : result.area_function) {
    shape.length += section.length;
    shape.smallest_area = std::min(shape.smallest_area, double{section.area});
    shape.largest_area = std::max(shape.largest_area, double{section.area});
    // The nasal coupling may take a section's whole area, below the floor.
    if (section.area <= area_floor) shape.at_area_floor = true;
  }
  shape.outlines_cross = outlines_cross(result);
  return shape;
}

}  // namespace tractus::inversion
