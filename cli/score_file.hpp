// The score of a synthesis: its seven inputs as a JSON document.
//
//   {
//     "nss": 17,                         number of tract sections
//     "dx": 1.0,                         length of every section, cm
//     "TAg0": [[time_ms, area_cm2, kind], ...],   slow glottal area
//     "TAgP": [[time_ms, area_cm2, kind], ...],   glottal pulse amplitude
//     "TF0":  [[time_ms, f0_hz, kind], ...],      fundamental frequency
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
#include <vector>

#include "tractus/synthesis.hpp"

namespace tractus::cli {

/// One column of a scalar track.
struct Breakpoint {
  double time_ms = 0.0;
  double value = 0.0;
  double kind = 1.0;  ///< transition kind into this breakpoint: 0 step, 1 line, 2 half cosine

  bool operator==(const Breakpoint&) const = default;
};

/// One column of the area-function track.
struct AreaBreakpoint {
  double time_ms = 0.0;
  double kind = 1.0;
  double noise_offset = -1.0;  ///< sections from the constriction to the noise source; < 0 keeps it
  std::vector<double> areas;   ///< cm^2, glottis first

  bool operator==(const AreaBreakpoint&) const = default;
};

struct Score {
  std::string description;
  double nss = 0.0;
  std::vector<Breakpoint> TAg0;
  std::vector<Breakpoint> TAgP;
  std::vector<Breakpoint> TF0;
  std::vector<AreaBreakpoint> area_functions;
  double dx = 0.0;

  bool operator==(const Score&) const = default;
};

/// Parses a score. Throws FileFormatError, naming the place, when the text
/// is not JSON, a key is missing, unknown or of the wrong type, or an area
/// function does not hold nss areas. The values themselves are the
/// synthesis's to accept or refuse.
[[nodiscard]] Score parse_score(std::string_view json_text);

/// The score as JSON text that `parse_score` reads back to the same score.
[[nodiscard]] std::string score_to_json(const Score& score);

/// The matrices of a synthesis call, owned, built from a score.
class ScoreMatrices {
 public:
  explicit ScoreMatrices(const Score& score);
  ScoreMatrices(const ScoreMatrices&) = delete;
  ScoreMatrices& operator=(const ScoreMatrices&) = delete;

  /// Views of the owned matrices, valid while this object lives.
  [[nodiscard]] synthesis::SynthesisInput input() const;

 private:
  double nss_ = 0.0;
  std::vector<double> TAg0_;
  std::vector<double> TAgP_;
  std::vector<double> TF0_;
  std::vector<double> TAF1_;
  std::vector<double> TAF2_;
  std::size_t area_rows_ = 0;
  double dx_ = 0.0;
};

}  // namespace tractus::cli
