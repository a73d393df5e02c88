// Every text of the synthesis function that the host shows, byte for byte.
#pragma once

#include <string_view>

namespace tractus::synthesis::messages {

/// The three usage lines printed for a wrong count of inputs or outputs.
inline constexpr std::string_view usage_intro = "Incorrect calling syntax:\n [SIG] = ";
inline constexpr std::string_view usage_syntax = "tollvex(nss,TAg0,TAgP,TF0,TAF1,TAF2,dx)\n";
/// printf format with nlhs, then nrhs.
inline constexpr const char* usage_counts_format = "nlhs is %d, nrhs is %d.\n";

/// The one error every refused call ends with.
inline constexpr std::string_view argument_error = "tollvex argument checking failed.";

/// printf format of the `SynthesisError` of a network that diverged, with
/// the time of the first sample that is not a finite number (ms).
inline constexpr const char* unstable_format =
    "the synthesis became unstable at t = %.1f ms; check dx and the areas";

}  // namespace tractus::synthesis::messages

namespace tractus::synthesis::reasons {

// Why a call was refused, in words (shown by the command line and tests;
// the host shows `argument_error`).
inline constexpr std::string_view wrong_argument_count = "tollvex takes 7 inputs and 1 output";
inline constexpr std::string_view missing_shapes = "the shapes of the 7 inputs were not all given";
inline constexpr std::string_view nss_not_scalar = "nss must be a 1 x 1 matrix";
inline constexpr std::string_view track_rows = " must have exactly 3 rows";
inline constexpr std::string_view not_real_double = " is not a real double matrix";
inline constexpr std::string_view missing_data = " has no data";
inline constexpr std::string_view nss_range =
    "nss must be a finite number whose integer part is 1 to 40";
inline constexpr std::string_view no_area_function = "TAF1 has no column";
inline constexpr std::string_view dx_empty = "dx is empty";
inline constexpr std::string_view short_area_functions =
    "TAF2 holds fewer than nss values for every TAF1 column";
inline constexpr std::string_view bad_time = ": time is not a finite number of at least 0 ms";
inline constexpr std::string_view time_too_late =
    ": time lies beyond the last sample a 32-bit index can hold";
inline constexpr std::string_view bad_kind =
    ": transition kind is not a finite number in the 32-bit integer range";
inline constexpr std::string_view bad_noise_offset =
    ": noise offset is not a finite number in the 32-bit integer range";
/// printf format with the duration (hours), the sample count (as text, for
/// example "2.1e9") and the size of the signal (GB).
inline constexpr const char* signal_too_long_format =
    "the signal would last %.1f hours (%s samples, %.1f GB); one call makes at most 1 hour";
/// printf format with the rate asked for (Hz).
inline constexpr const char* rate_not_offered_format =
    "the output rate %d Hz is not offered; the rates are 10000, 16000, 22050, 44100 and 48000 Hz";
inline constexpr std::string_view bad_port_area =
    ": port area is not a finite number of at least 0 cm^2";
inline constexpr std::string_view no_nasal_sections =
    "the velum opens the port but there are no nasal tract sections";
inline constexpr std::string_view too_many_nasal_sections =
    "the nasal tract has more than 40 sections";
inline constexpr std::string_view bad_nasal_section =
    ": area or length is not a finite number above 0";
inline constexpr std::string_view nasal_needs_two_sections =
    "the velum opens the port but a nasal branch needs nss of at least 2";
inline constexpr std::string_view not_increasing =
    ": falls on the same sample as the column before it or earlier; breakpoint samples must "
    "strictly increase";

}  // namespace tractus::synthesis::reasons
