// The nasal tract file (declared with the public API), the radiation
// impedance table and its lookup.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis_types.hpp"
#include "tractus/nasal_tract.hpp"

namespace tractus::analysis {

/// Reads the little-endian radiation table (step, count n, n resistances, n
/// reactances) into `table`. Returns nothing on success; otherwise the
/// reason, with the table left empty.
[[nodiscard]] std::optional<std::string> read_radiation_table(std::string_view bytes,
                                                              RadiationTable& table);

/// Normalised radiation impedance at `ka`: linear between the implicit point
/// (0, 0) at ka = 0 and the tabulated points, constant past the last one.
/// An empty table, or ka below 0, gives (0, 0).
[[nodiscard]] ComplexF radiation_table_lookup(const RadiationTable& table, float ka);

}  // namespace tractus::analysis
