// The texts of the inversion that a caller sees when a fit is refused.
#pragma once

#include <string>
#include <string_view>

#include "decimal_text.hpp"
#include "tractus/inversion.hpp"

namespace tractus::inversion::messages {

/// A target that is not a finite positive frequency; `formant` counts from 1.
inline std::string target_not_positive(int formant, double value) {
  return "the target of F" + std::to_string(formant) +
         " must be a finite frequency above 0 Hz, it is " + write_significant_digits(value);
}
/// Two targets out of order; `formant` is the higher one, counted from 1.
inline std::string targets_not_ascending(int formant, double lower, double value) {
  return "the targets must rise from F1 to F3, but F" + std::to_string(formant) + " (" +
         write_significant_digits(value) + " Hz) is not above F" + std::to_string(formant - 1) +
         " (" + write_significant_digits(lower) + " Hz)";
}
inline std::string start_count_range(int most) {
  return "the start count must be a whole number from 1 to " + std::to_string(most);
}
inline std::string start_count_too_small(int start_count) {
  return "the fit needs at least one starting point, start_count is " + std::to_string(start_count);
}
inline std::string plausibility_weight_invalid(double weight) {
  return "plausibility_weight must be finite and not negative, it is " +
         write_significant_digits(weight);
}
/// `parameter` counts from 1.
inline std::string prior_invalid(int parameter, double value) {
  return "prior parameter " + std::to_string(parameter) + " must be finite and within " +
         write_significant_digits(-parameter_limit) + ".." +
         write_significant_digits(parameter_limit) + ", it is " + write_significant_digits(value);
}
/// A starting point with a value that is not finite; `parameter` counts from 1.
inline std::string start_invalid(int parameter, double value) {
  return "start parameter " + std::to_string(parameter) + " must be finite, it is " +
         write_significant_digits(value);
}
inline std::string prior_weight_invalid(int parameter, double weight) {
  return "prior_weights of parameter " + std::to_string(parameter) +
         " must be finite and not negative, it is " + write_significant_digits(weight);
}
inline std::string robustness_margin_invalid(double margin, double largest) {
  return "robustness_margin must be within 0.." + write_significant_digits(largest) + ", it is " +
         write_significant_digits(margin);
}
inline std::string speaker_size_invalid(double size) {
  return "speaker_size must be finite and above 0, it is " + write_significant_digits(size);
}
/// `needed` is the analyses of one point of the search.
inline std::string evaluation_limit_too_small(int limit, int needed) {
  const std::string what = needed == 1 ? std::string("one analysis")
                                       : std::to_string(needed) +
                                             " analyses (a point and its "
                                             "neighbours)";
  return "the fit needs at least " + what + ", max_evaluations is " + std::to_string(limit);
}

// The size fit.
inline constexpr std::string_view no_size_models = "the size fit needs at least one model";
inline constexpr std::string_view no_vowels = "the size fit needs at least one vowel";
inline constexpr std::string_view sizes_not_ascending =
    "the models' sizes must be finite, above 0 and strictly ascending";
inline std::string vowel_refused(std::string_view vowel, std::string_view reason) {
  return "vowel " + std::string(vowel) + ": " + std::string(reason);
}

}  // namespace tractus::inversion::messages
