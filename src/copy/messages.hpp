// The texts a caller sees when a copy is refused or earns a warning.
#pragma once

#include <cstddef>
#include <string>

#include "decimal_text.hpp"

namespace tractus::copy::messages {

// Builds the texts with the offending or measured values in them; copy_recording and its helpers
// throw the refusals as CopyError and append the size and missed-frame texts to the result's
// warnings.
inline std::string sections_out_of_range(int sections, int most) {
  return "the score's sections must be within 1.." + std::to_string(most) + ", they are " +
         std::to_string(sections);
}
// The range is written out here and again in check_settings, so both change together.
inline std::string size_vowels_out_of_range(int count) {
  return "the size fit's vowels must be within 1..20, they are " + std::to_string(count);
}
// Rising is strict: a frame at time 0, at the duration or at its predecessor's time is refused.
inline constexpr const char* frames_out_of_order =
    "the analysis' frames must rise in time and lie within the recording";
inline constexpr const char* nothing_voiced =
    "the recording has no voiced frame with F1-F3 to fit the articulation to";
inline std::string smaller_than_models(double size) {
  return "the talker's tract seems at most as long as the smallest model's (size " +
         write_significant_digits(size, 3) + "); the copy uses that model";
}
inline std::string larger_than_models(double size) {
  return "the talker's tract seems at least as long as the largest model's (size " +
         write_significant_digits(size, 3) + "); the copy uses that model";
}
// A frame counts once however many of its formants miss, and a NaN error counts as a miss; the
// caller tests against inversion::warned_miss, not this text's 5%.
inline std::string frames_missed(std::size_t missed, std::size_t fitted) {
  return std::to_string(missed) + " of " + std::to_string(fitted) +
         " voiced frames miss a formant by more than 5%: their articulation lies beyond the "
         "model's reach or their formants were measured wrong";
}

}  // namespace tractus::copy::messages
