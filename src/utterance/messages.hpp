// Every text the utterance library shows: the errors of the presets file
// and lookup, and the refusals of an utterance.
#pragma once

#include <string>
#include <string_view>

namespace tractus::utterance::messages {

// Presets.
inline constexpr std::string_view presets_not_object =
    "the presets must be one JSON object from names to 8 numbers";
inline std::string preset_not_eight(std::string_view name) {
  return "preset '" + std::string(name) +
         "' is not a list of 8 numbers (seven parameters and the nasal coupling area)";
}
inline std::string unknown_preset(std::string_view name, std::string_view known) {
  return "unknown preset '" + std::string(name) + "'; known presets: " + std::string(known);
}
inline std::string presets_not_found(std::string_view folders) {
  return "no data/presets.json in " + std::string(folders);
}
inline std::string cannot_read(std::string_view path) {
  return "cannot read '" + std::string(path) + "'";
}
inline std::string in_file(std::string_view path, std::string_view problem) {
  return std::string(path) + ": " + std::string(problem);
}

// Speakers.
inline std::string unknown_speaker(std::string_view name, std::string_view known) {
  return "unknown speaker '" + std::string(name) + "'; known speakers: " + std::string(known);
}
inline std::string speaker_not_found(std::string_view name, std::string_view folders) {
  return "no data/speakers/" + std::string(name) + "/data in " + std::string(folders);
}
inline constexpr std::string_view speaker_malformed =
    "the speaker file must be one JSON object with a name, a size within 0.5 .. 1.5 and a "
    "voice of f0_start_hz and f0_end_hz (20 .. 1000 Hz), slow_area_cm2 and pulse_area_cm2 "
    "(0 .. 1 cm^2)";

// Utterances.
inline constexpr std::string_view no_vowels = "no vowel to say";
inline constexpr std::string_view vowel_duration_range =
    "the time per vowel must lie between 20 and 10000 ms";
inline constexpr std::string_view transition_range =
    "the transition must last at least 1 ms and at most half the time per vowel";
inline constexpr std::string_view sections_range = "the section count must lie between 1 and 40";
inline constexpr std::string_view glottal_settings_range =
    "the ramps and F0 must be positive and the glottal areas not negative";
inline constexpr std::string_view vowel_without_length = "a vowel's area function has no length";

}  // namespace tractus::utterance::messages
