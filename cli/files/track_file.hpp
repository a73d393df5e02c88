// A measured formant track read from a table: the table Praat writes from a
// Formant object (tab-separated, with a header such as "time(s)  F1(Hz)
// B1(Hz) F2(Hz) ..." and "--undefined--" where a formant was not found), or
// a plain CSV with the header "time,F1,F2,F3" (comma, tab or space
// separated). Columns are found by their header: the time column is
// "time", "time_s" or "time(s)" (seconds) or "time_ms" (milliseconds), the
// formant columns are "F1", "F2", "F3" with or without "(Hz)"; other
// columns ("timestamp", "B1(Hz)") are ignored.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "tractus/inversion.hpp"

namespace tractus::cli {

struct FormantTrackFile {
  std::vector<inversion::FormantFrame> frames;
  /// Lines (counted from 1) of frames left out because a formant or the time
  /// is undefined ("--undefined--", empty, "nan").
  std::vector<std::size_t> undefined_lines;
};

/// Parses a track table; the frames' times are in seconds whatever the
/// column's unit. Throws FileFormatError naming the line when the header
/// lacks a time or formant column, has two time columns or one in another
/// unit ("time_us"), or a row has too few fields or a field that is not a
/// decimal number.
[[nodiscard]] FormantTrackFile parse_formant_track(std::string_view text);

}  // namespace tractus::cli
