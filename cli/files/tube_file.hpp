// A tube read from a file: either text, one section a line as
// "length_cm area_cm2" (glottis first, '#' starts a comment, blank lines
// skipped), or the JSON that `tractus analyse --json` writes, whose
// "area_function" holds "lengths_cm" and "areas_cm2".
#pragma once

#include <string_view>
#include <vector>

namespace tractus::cli {

struct TubeSections {
  std::vector<double> lengths;  ///< cm, glottis first
  std::vector<double> areas;    ///< cm^2
};

/// Parses a tube file. Throws FileFormatError naming the line (and for
/// JSON the key) when a line does not hold two decimal numbers, or the JSON
/// lacks the area function or holds something else than numbers in it. The
/// values themselves are the analysis's to accept or refuse.
[[nodiscard]] TubeSections parse_tube_file(std::string_view text);

}  // namespace tractus::cli
