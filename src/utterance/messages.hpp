// Every text the utterance library shows: the errors of the presets file
// and lookup, and the refusals of an utterance.
#pragma once

#include <array>
#include <cstdio>
#include <string>
#include <string_view>

#include "decimal_text.hpp"

namespace tractus::utterance::messages {

/// The shortest text that reads back as `value` (0.25, 10000).
inline std::string number(double value) { return write_decimal(value); }

// Presets.
inline constexpr std::string_view presets_not_object =
    "the presets must be one JSON object from names to 8 numbers";
// A string_view cannot be added to a literal with +, so the builders here copy it into a
// std::string first. The result owns its text and may outlive the arguments.
inline std::string preset_not_eight(std::string_view name) {
  return "preset '" + std::string(name) +
         "' is not a list of 8 numbers (seven parameters and the nasal coupling area)";
}
// `known` is printed as it comes, so the caller joins the names: given "x" and "a, b", the text
// ends in "known presets: a, b".
inline std::string unknown_preset(std::string_view name, std::string_view known) {
  return "unknown preset '" + std::string(name) + "'; known presets: " + std::string(known);
}
// `folders` is one ready-made text too, even when several folders were searched.
inline std::string presets_not_found(std::string_view folders) {
  return "no data/presets.json in " + std::string(folders);
}
// Names the path but no cause.
inline std::string cannot_read(std::string_view path) {
  return "cannot read '" + std::string(path) + "'";
}
// Wraps another message: in_file("p.json", missing_key("a")) gives "p.json: missing key 'a'".
inline std::string in_file(std::string_view path, std::string_view problem) {
  return std::string(path) + ": " + std::string(problem);
}

// Score files.
inline constexpr std::string_view score_not_object = "a score must be one JSON object";
// The "expected" texts name the form alone, not the place, so whoever shows them has to say which
// value is meant.
inline constexpr std::string_view expected_number = "expected a number";
inline constexpr std::string_view expected_string = "expected a string";
inline constexpr std::string_view expected_number_list = "expected a list of numbers";
// The order is the one in which the utterance code fills a Breakpoint: time, value, kind.
inline constexpr std::string_view expected_breakpoint_list =
    "expected a list of [time_ms, value, kind] breakpoints";
inline constexpr std::string_view expected_breakpoint = "expected [time_ms, value, kind]";
// For the list as a whole; the next text is for a single entry of it.
inline constexpr std::string_view expected_area_list =
    "expected a list of area functions {time_ms, kind, noise_offset, areas}";
inline constexpr std::string_view expected_area_object =
    "expected an object {time_ms, kind, noise_offset, areas}";
// True only when both tracks are empty; a breakpoint in either one makes this the wrong text.
inline constexpr std::string_view no_glottal_track =
    "TAg0 and TAgP are both empty: the glottis never opens, so there is nothing to voice";
// For a key that has to be there, where unknown_key is for one that should not be.
inline std::string missing_key(std::string_view key) {
  return "missing key '" + std::string(key) + "'";
}
inline std::string unknown_key(std::string_view key) {
  return "unknown key '" + std::string(key) + "'";
}
// The accepted words are spelled out by hand, so a further law has to be added here as well.
inline constexpr std::string_view unknown_turbulence =
    "expected \"cubic\" or \"reynolds\", the laws of the noise sources";
// Starts without a subject, so the place goes in front: 40 areas for 44 sections read "holds 40
// areas; nss is 44".
inline std::string wrong_area_count(std::size_t given, std::size_t sections) {
  return "holds " + std::to_string(given) + " areas; nss is " + std::to_string(sections);
}
/// The synthesis' refusal of a column, with the score's place of it.
inline std::string refused_at(std::string_view reason, std::string_view matrix, std::size_t column,
                              std::string_view place) {
  // Given "too wide", "M", 3 and "areas[2]", this reads "too wide (M column 3 is areas[2] of the
  // score)". The column is printed as passed, with no shift between counts from 0 and from 1.
  return std::string(reason) + " (" + std::string(matrix) + " column " + std::to_string(column) +
         " is " + std::string(place) + " of the score)";
}

// The nasal tract.
inline std::string nasal_tract_not_found(std::string_view folders) {
  // Says what the file is for, since only an open velum needs it.
  return "no data/area/Nt.are (the nasal tract an open velum needs) in " + std::string(folders);
}

// Speakers.
inline std::string unknown_speaker(std::string_view name, std::string_view known) {
  return "unknown speaker '" + std::string(name) + "'; known speakers: " + std::string(known);
}
// The name becomes part of the path shown, so "x" gives data/speakers/x/data.
inline std::string speaker_not_found(std::string_view name, std::string_view folders) {
  return "no data/speakers/" + std::string(name) + "/data in " + std::string(folders);
}
// One text covers every fault in the file, so it does not say which field failed. The ranges are
// typed in and must change together with the checks.
inline constexpr std::string_view speaker_malformed =
    "the speaker file must be one JSON object with a name, a size within 0.5 .. 1.5 and a "
    "voice of f0_start_hz and f0_end_hz (20 .. 1000 Hz), vocal_fold_length (0.2 .. 1.5), "
    "slow_area_cm2 and pulse_area_cm2 (0 .. 1 cm^2), and optionally a description text";

// Utterances.
inline constexpr std::string_view no_vowels = "no vowel to say";
// This range is wider than the 0.5 .. 1.5 asked of a speaker file: 1.8 fits here but not there.
inline constexpr std::string_view speaker_size_range =
    "the speaker size must lie above 0 and at most 2";
inline constexpr std::string_view vocal_fold_length_range =
    "the vocal fold length must lie above 0 and at most 2";
// The lower end is 40 Hz, the same as for F0 breakpoints, while the speaker file's text starts at
// 20 Hz.
inline constexpr std::string_view voice_f0_range = "the voice's F0 must lie between 40 and 1000 Hz";
// Ramps and F0 must be above 0, but a glottal area of exactly 0 is allowed.
inline constexpr std::string_view glottal_settings_range =
    "the ramps and F0 must be positive and the glottal areas not negative";
inline constexpr std::string_view vowel_without_length = "a vowel's area function has no length";

// The limits of speech.
inline std::string tempo_range(double slowest, double fastest) {
  // Limits passed as arguments keep the text in step with the check: 0.25 and 4 read "between 0.25
  // and 4".
  return "the tempo must lie between " + number(slowest) + " and " + number(fastest);
}
// Only the upper limit is passed; the 1 is part of the text.
inline std::string sections_range(int most) {
  return "the section count must be a whole number from 1 to " + std::to_string(most);
}
inline std::string vowel_duration_range(double shortest, double longest) {
  return "the time per vowel must lie between " + number(shortest) + " and " + number(longest) +
         " ms";
}
// The upper limit depends on the vowel: at 200 ms per vowel a transition may last 100 ms.
inline std::string transition_range(double shortest) {
  return "the transition must last at least " + number(shortest) +
         " ms and at most half the time per vowel";
}
// The rate is a double so that a fraction shows as it was given, such as 44100.5.
inline std::string rate_not_whole(double rate, std::string_view rates) {
  return "the rate must be a whole number of Hz, not " + number(rate) + "; the rates are " +
         std::string(rates) + " Hz";
}
// For a rate that is simply not in the list, where the text above is for one that is not a whole
// number.
inline std::string rate_not_offered(double rate, std::string_view rates) {
  return "the output rate " + number(rate) + " Hz is not offered; the rates are " +
         std::string(rates) + " Hz";
}

// Phoneme table.
inline std::string phonemes_not_found(std::string_view folders) {
  return "no data/phonemes.json in " + std::string(folders);
}
// Puts the key in front itself: "a.b" and "a number" give "a.b: expected a number".
inline std::string phonemes_bad_key(std::string_view key, std::string_view expected) {
  return std::string(key) + ": expected " + std::string(expected);
}

// Phoneme strings.
inline constexpr std::string_view empty_text = "no phoneme to say: the text is empty";
inline constexpr std::string_view phonemes_and_text =
    "give the phonemes or the text to say, not both";
// Points to the tempo, which does act on a text's vowels.
inline constexpr std::string_view vowel_ms_with_text =
    "the time per vowel is for phonemes; a text's prosody times its vowels (the tempo scales "
    "them)";
// The position is printed as passed, so the caller decides where counting starts. The hint about
// presets is there because a word may name one instead of a phoneme.
inline std::string unknown_phoneme(std::string_view word, std::size_t position,
                                   std::string_view known) {
  return "unknown phoneme '" + std::string(word) + "' at position " + std::to_string(position) +
         "; known phonemes: " + std::string(known) + " (or the name of a preset)";
}
inline std::string not_nasalisable(std::string_view word, std::size_t position) {
  // Built by appending: g++ 12 warns falsely about a one-character prefix.
  std::string message(1, '\'');
  message += word;
  return message + "' at position " + std::to_string(position) +
         ": only vowels and diphthongs are nasalised (write AA~)";
}
// The limits of 10 and 10000 ms are part of the text and must follow the parser's.
inline std::string malformed_duration(std::string_view word, std::size_t position) {
  return "malformed duration '" + std::string(word) + "' at position " + std::to_string(position) +
         ": write SYMBOL:MS with MS between 10 and 10000 ms";
}
// Shows both the breakpoint's text and its number, since the same text can occur twice in a list.
inline std::string malformed_f0(std::string_view breakpoint, std::size_t position) {
  return "malformed F0 breakpoint '" + std::string(breakpoint) + "' (breakpoint " +
         std::to_string(position) + "): write MS:HZ, for example 0:120,400:140,900:90";
}
inline std::string f0_out_of_range(std::string_view breakpoint, std::size_t position) {
  return "F0 breakpoint '" + std::string(breakpoint) + "' (breakpoint " + std::to_string(position) +
         ") lies outside 40 to 1000 Hz";
}
// Covers a negative first time as well as steps under 1 ms: 400:140 followed by 400.5:90 is
// refused.
inline std::string f0_times_not_increasing(std::string_view breakpoint, std::size_t position) {
  return "F0 breakpoint '" + std::string(breakpoint) + "' (breakpoint " + std::to_string(position) +
         "): times must start at 0 ms or later and increase by at least 1 ms";
}
// One hour is 60 * 60 * 1000 = 3600000 ms.
inline std::string f0_time_too_late(std::string_view breakpoint, std::size_t position) {
  return "F0 breakpoint '" + std::string(breakpoint) + "' (breakpoint " + std::to_string(position) +
         ") lies past one hour (3600000 ms), the longest that one call says";
}
// snprintf rounds to two significant digits, which number() would not: 1.234 hours show as 1.2. It
// writes no more than the buffer holds and ends the text with a null.
inline std::string text_too_long(double hours) {
  std::array<char, 128> text{};
  std::snprintf(text.data(), text.size(),
                "the text would last %.2g hours; one call says at most 1 hour (split the text, or "
                "raise the tempo)",
                hours);
  // The return type makes a std::string of the buffer, so nothing points to the local array
  // afterwards.
  return text.data();
}
inline constexpr std::string_view empty_f0 = "no F0 breakpoint: write MS:HZ,MS:HZ,...";
inline std::string unknown_voice(std::string_view name, std::string_view known) {
  return "unknown voice '" + std::string(name) + "'; known voices: " + std::string(known);
}
// Names the preset whose shape the caller left out, so a preset's name alone is not enough where
// this is shown.
inline std::string missing_shape(std::string_view preset) {
  return "no area function was given for the preset '" + std::string(preset) + "'";
}

}  // namespace tractus::utterance::messages
