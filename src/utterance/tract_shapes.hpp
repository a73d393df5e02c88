// The tract shapes of a spoken text: the vowels' area functions resampled
// to the sections of the synthesis, their mixtures, and a constriction
// narrowing a shape.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tractus/speech.hpp"

namespace tractus::utterance {

/// The shapes of the presets a text speaks, at `sections` sections of one
/// length: the mean tract length over the vowels spoken.
class TractShapes {
 public:
  /// Throws SpeechError for a preset without a shape in `shapes` or a mean
  /// length that is not above 0.
  TractShapes(const std::map<std::string, VowelShape>& shapes,
              const std::vector<PhonemeEntry>& entries, const std::string& context_vowel,
              int sections);

  /// The areas of `preset`, glottis first.
  [[nodiscard]] const std::vector<double>& areas(const std::string& preset);
  /// The length of every section, cm.
  [[nodiscard]] double dx() const { return dx_; }

 private:
  [[nodiscard]] const VowelShape& shape_of(const std::string& preset) const;

  const std::map<std::string, VowelShape>& shapes_;
  int sections_;
  double dx_ = 0.0;
  std::map<std::string, std::vector<double>> areas_;
};

/// (1 - weight_of_b) a + weight_of_b b, area by area.
[[nodiscard]] std::vector<double> mixed(const std::vector<double>& a, const std::vector<double>& b,
                                        double weight_of_b);

/// The areas narrowed to `area` over the constriction and, tapering off,
/// beside it. Places and extents are a male speaker's; `speaker_size`
/// scales them to another.
[[nodiscard]] std::vector<double> constricted(std::vector<double> areas, const Constriction& c,
                                              double area, double dx, double speaker_size);

[[nodiscard]] inline bool is_vocalic(PhonemeClass kind) {
  return kind == PhonemeClass::vowel || kind == PhonemeClass::diphthong;
}

}  // namespace tractus::utterance
