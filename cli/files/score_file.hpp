// The score of a synthesis: its seven inputs and the velum as a JSON document.
//
//   {
//     "nss": 17,                         number of tract sections
//     "dx": 1.0,                         length of every section, cm
//     "TAg0": [[time_ms, area_cm2, kind], ...],   slow glottal area
//     "TAgP": [[time_ms, area_cm2, kind], ...],   glottal pulse amplitude
//     "TF0":  [[time_ms, f0_hz, kind], ...],      fundamental frequency
//     "velum": [[time_ms, area_cm2, kind], ...],  optional: velopharyngeal port
//     "area_functions": [
//       {"time_ms": 0, "kind": 1, "noise_offset": -1, "areas": [nss values]},
//       ...
//     ]
//   }
//
// "noise_offset" may be left out (-1: keep the offset in force) and a
// "description" string may be added; any other key is an error.
#pragma once

#include <string>
#include <string_view>

#include "tractus/score.hpp"

namespace tractus::cli {

// The score types are the utterance library's; this file reads and writes them.
using utterance::AreaBreakpoint;
using utterance::Breakpoint;
using utterance::Score;

/// Parses a score. Throws FileFormatError, naming the place, when the text
/// is not JSON, a key is missing, unknown or of the wrong type, or an area
/// function does not hold nss areas. The values themselves are the
/// synthesis's to accept or refuse.
[[nodiscard]] Score parse_score(std::string_view json_text);

/// The score as JSON text that `parse_score` reads back to the same score.
[[nodiscard]] std::string score_to_json(const Score& score);

}  // namespace tractus::cli
