// Why a live synthesiser refuses its settings or a change, in words, byte
// for byte as the callers show them.
#pragma once

#include <string_view>

namespace tractus::synthesis::live_reasons {

/// printf format with the rate asked for (Hz).
inline constexpr const char* rate_not_offered_format =
    "the rate %d Hz is not offered; the rates are 10000, 16000, 22050, 44100 and 48000 Hz";
inline constexpr std::string_view sections_range = "the sections must number 1 to 40";
inline constexpr std::string_view too_many_nasal_sections =
    "the nasal tract has more than 40 sections";
/// printf format with the section (from 1).
inline constexpr const char* bad_nasal_section_format =
    "nasal section %d: area or length is not a finite number above 0";
inline constexpr std::string_view nasal_needs_two_sections =
    "a nasal branch needs at least 2 tract sections";
/// printf format with the count given and the count the synthesiser has.
inline constexpr const char* section_count_format =
    "the area function has %zu sections; the synthesiser has %d";
/// printf format with the section (from 1).
inline constexpr const char* bad_section_format =
    "section %zu: the area must be a finite number of at least 0 cm^2 and the length a finite "
    "number above 0 cm";
inline constexpr std::string_view bad_port_area =
    "the port area must be a finite number of at least 0 cm^2";
inline constexpr std::string_view no_nasal_tract =
    "the port cannot open: the synthesiser has no nasal tract";
inline constexpr std::string_view f0_range = "F0 must be a number from 20 to 1000 Hz";
inline constexpr std::string_view bad_glottal_opening =
    "the glottal opening must be a finite number of at least 0 cm^2";
inline constexpr std::string_view bad_pulse_amplitude =
    "the pulse amplitude must be a finite number of at least 0 cm^2";
inline constexpr std::string_view bad_noise_offset = "the noise offset must be at least 0";
inline constexpr std::string_view bad_transition =
    "a transition lasts 0 to 480000 samples, along a line (1) or a half cosine (2)";
inline constexpr std::string_view moved_from = "the synthesiser was moved from";

}  // namespace tractus::synthesis::live_reasons
