/*
 * Turns vowel shapes into areas along a tract cut into sections of equal length, and narrows such
 * areas at a constriction. The constructor fixes one tract length for the whole utterance, and
 * areas() resamples each preset to the same number of sections. That shared grid lets mixed()
 * blend two shapes section by section and constricted() place a constriction by distance.
 */
#include "tract_shapes.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "messages.hpp"

namespace tractus::utterance {

namespace {

// The constriction narrows its neighbours over this length.
constexpr double constriction_taper_cm = 1.5;
}  // namespace

std::vector<double> mixed(const std::vector<double>& a, const std::vector<double>& b,
                          double weight_of_b) {
  // b needs at least as many sections as a. A weight of 0.25 between 4 and 8 gives 5.
  std::vector<double> result(a.size());
  for (std::size_t i = 0; i < a.size(); ++i)
    result[i] = (1 - weight_of_b) * a[i] + weight_of_b * b[i];
  return result;
}

TractShapes::TractShapes(const std::map<std::string, VowelShape>& shapes,
                         const std::vector<PhonemeEntry>& entries, const std::string& context_vowel,
                         int sections)
    : shapes_(shapes), sections_(sections) {
  // The tract length is the mean over the vowels spoken (the context vowel
  // when there is none).
  double length_sum = 0.0;
  int length_count = 0;
  for (const PhonemeEntry& entry : entries) {
    for (const std::string& target : entry.targets) {
      // Each mention of a target counts, so a vowel spoken twice weighs twice in the mean.
      for (const TubeSection& s : shape_of(target)) length_sum += s.length;
      ++length_count;
    }
  }
  if (length_count == 0) {
    for (const TubeSection& s : shape_of(context_vowel)) length_sum += s.length;
    length_count = 1;
  }
  const double tract_length = length_sum / length_count;
  // Written as a negation so that NaN is refused as well as zero.
  if (!(tract_length > 0.0)) throw SpeechError(std::string(messages::vowel_without_length));
  dx_ = tract_length / static_cast<double>(static_cast<std::size_t>(sections));
}

const VowelShape& TractShapes::shape_of(const std::string& preset) const {
  const auto shape = shapes_.find(preset);
  if (shape == shapes_.end()) throw SpeechError(messages::missing_shape(preset));
  return shape->second;
}

const std::vector<double>& TractShapes::areas(const std::string& preset) {
  auto found = areas_.find(preset);
  // Computed at the first request and kept; the preset name is enough as a key because the number
  // of sections is fixed.
  if (found == areas_.end()) {
    found = areas_.emplace(preset, equal_length_areas(shape_of(preset), sections_)).first;
  }
  return found->second;
}

std::vector<double> constricted(std::vector<double> areas, const Constriction& c, double area,
                                double dx, double speaker_size) {
  const double length = dx * static_cast<double>(areas.size());
  // Capping this at half the tract keeps the lower bound of the clamp below from exceeding the
  // upper, which std::clamp requires.
  const double half_extent = 0.5 * std::min(c.extent_cm * speaker_size, length);
  const double centre =
      c.at_lips ? length - half_extent
                : std::clamp(c.distance_cm * speaker_size, half_extent, length - half_extent);
  for (std::size_t j = 0; j < areas.size(); ++j) {
    // Each section is judged by its midpoint, with the lips at the end of the last section.
    const double x = (static_cast<double>(j) + 0.5) * dx;
    const double outside = std::abs(x - centre) - half_extent;
    const double limit =
        outside <= 0.0 ? area
                       : area + (areas[j] - area) * std::min(1.0, outside / constriction_taper_cm);
    // Taking the smaller value means a section is never widened. Midway along the taper, a section
    // of 4.2 beside a constriction of 0.2 is limited to 2.2.
    areas[j] = std::min(areas[j], limit);
  }
  return areas;
}

}  // namespace tractus::utterance
