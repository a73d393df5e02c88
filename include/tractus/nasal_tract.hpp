// The nasal tract file (data/area/Nt.are): the sections of the nasal branch
// that the analysis and the synthesis couple to the tract.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tractus/tube_section.hpp"

namespace tractus::analysis {

/// Reads the nasal tract text (a label, the count N, the common length, N
/// areas from the nostrils on) into `sections`. Returns nothing on success;
/// otherwise the reason, with `sections` left empty.
[[nodiscard]] std::optional<std::string> read_nasal_tract_file(std::string_view bytes,
                                                               std::vector<TubeSection>& sections);

}  // namespace tractus::analysis
