// The texts a caller sees when a recording is refused or earns a warning.
#pragma once

#include <cstddef>
#include <string>

#include "decimal_text.hpp"
#include "tractus/recording.hpp"

namespace tractus::recording::messages {

inline std::string rate_out_of_range(int rate_hz) {
  return "the recording's rate must be within " + std::to_string(lowest_rate_hz) + ".." +
         std::to_string(highest_rate_hz) + " Hz, it is " + std::to_string(rate_hz) + " Hz";
}
// Durations avoid std::to_string, whose six fixed decimals would show 1e-7 s as 0.000000.
inline std::string too_short(double duration_s) {
  return "the recording must last at least " + write_significant_digits(shortest_duration_s) +
         " s, it lasts " + write_significant_digits(duration_s) + " s";
}
inline std::string too_long(double duration_s) {
  return "the recording may last at most " + write_significant_digits(longest_duration_s) +
         " s, it lasts " + write_significant_digits(duration_s) + " s";
}
// Takes a zero-based index and reports it counted from one: index 0 reads "sample 1".
inline std::string sample_not_finite(std::size_t index) {
  return "sample " + std::to_string(index + 1) + " of the recording is not a finite number";
}
// The 94 dB is a mean square of 1 on intensity_track's scale: 10 log10(1 / 4e-10) = 93.98.
inline std::string silence_only(double loudest_db) {
  return "the recording holds only silence: its loudest frame is at " +
         write_significant_digits(loudest_db) + " dB, below " +
         write_significant_digits(quietest_sound_db) + " dB (full scale is 94 dB)";
}
// Only words the two counts; which samples sit at full scale is for the caller to decide.
inline std::string clipped(std::size_t samples, std::size_t total) {
  return std::to_string(samples) + " of " + std::to_string(total) +
         " samples sit at full scale: the recording is clipped, so its spectra and levels are "
         "distorted there";
}
// Both texts must be non-null and null-terminated, and `range` has to read on after "must be".
// Wrapping `name` in std::string makes each + a concatenation, as two character pointers cannot be
// added.
inline std::string setting_out_of_range(const char* name, const char* range, double value) {
  return std::string(name) + " must be " + range + ", it is " + write_significant_digits(value);
}

}  // namespace tractus::recording::messages
