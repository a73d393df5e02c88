// The score of a synthesis: its seven inputs as breakpoint tracks, and the
// matrices a synthesis call takes, built from them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tractus/synthesis.hpp"

namespace tractus::utterance {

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

}  // namespace tractus::utterance
