// The score of a synthesis: its seven inputs and the velum as breakpoint
// tracks with the law of its noise sources, and the matrices a synthesis
// call takes, built from them.
#pragma once

#include <cstddef>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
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
  /// Velopharyngeal port area, cm^2; empty (or all 0) keeps the port closed.
  std::vector<Breakpoint> velum;
  /// The law of the noise sources of the synthesis.
  synthesis::Turbulence turbulence = synthesis::Turbulence::cubic;

  bool operator==(const Score&) const = default;
};

/// Where the score's last breakpoint lies, ms: the latest time of any of
/// its tracks, the velum and the area functions included (0 for a score
/// without breakpoints).
[[nodiscard]] double score_length_ms(const Score& score);

/// Where the nasal tract lives below a data folder.
inline constexpr std::string_view nasal_tract_file = "data/area/Nt.are";

/// The nasal tract file is missing, unreadable or malformed.
class NasalTractFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Whether some breakpoint of the score's velum track opens the port.
[[nodiscard]] bool opens_port(const Score& score);

/// The nasal tract of the first of `data_folders` that has
/// data/area/Nt.are. Throws NasalTractFileError naming the file and the
/// fault.
[[nodiscard]] std::vector<TubeSection> load_nasal_tract(
    const std::vector<std::filesystem::path>& data_folders);

/// The nasal tract a synthesis of `score` needs: none when the port stays
/// closed, else `load_nasal_tract(data_folders)`.
[[nodiscard]] std::vector<TubeSection> nasal_tract_for(
    const Score& score, const std::vector<std::filesystem::path>& data_folders);

/// The same for a velum track as a synthesis call gives it, 3 x N like
/// TAg0; a track of another shape opens nothing (the synthesis refuses it).
[[nodiscard]] std::vector<TubeSection> nasal_tract_for(
    const synthesis::MatrixView& velum, const std::vector<std::filesystem::path>& data_folders);

/// The matrices of a synthesis call, owned, built from a score.
class ScoreMatrices {
 public:
  /// `nasal_sections` (nostrils first) is the nasal branch the velum track
  /// opens; it is needed only when the track opens the port.
  explicit ScoreMatrices(const Score& score, std::vector<TubeSection> nasal_sections = {});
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
  std::vector<double> velum_;
  std::vector<TubeSection> nasal_sections_;
  synthesis::Turbulence turbulence_ = synthesis::Turbulence::cubic;
};

}  // namespace tractus::utterance
