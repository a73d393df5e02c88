// The score file: a score as a JSON document, read and written the same
// way by every front end.
//
//   {
//     "nss": 17,                         number of tract sections
//     "dx": 1.0,                         length of every section, cm
//     "TAg0": [[time_ms, area_cm2, kind], ...],   slow glottal area
//     "TAgP": [[time_ms, area_cm2, kind], ...],   glottal pulse amplitude
//     "TF0":  [[time_ms, f0_hz, kind], ...],      fundamental frequency
//     "velum": [[time_ms, area_cm2, kind], ...],  optional: velopharyngeal port
//     "turbulence": "reynolds",          optional: the law of the noise sources
//     "area_functions": [
//       {"time_ms": 0, "kind": 1, "noise_offset": -1, "areas": [nss values]},
//       ...
//     ]
//   }
//
// "noise_offset" may be left out (-1: keep the offset in force) and a
// "description" string may be added; any other key is an error.
#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "tractus/score.hpp"

namespace tractus::utterance {

/// The keys of a score, and of each of its area functions.
inline constexpr std::array<std::string_view, 9> score_keys{
    "description", "nss", "dx", "TAg0", "TAgP", "TF0", "velum", "turbulence", "area_functions"};
/// The values of "turbulence", by synthesis::Turbulence: "cubic" (the
/// default, and the law of a score without the key) and "reynolds".
inline constexpr std::array<std::string_view, 2> turbulence_names{"cubic", "reynolds"};
/// The law of the noise sources called `name`, none for an unknown name.
[[nodiscard]] std::optional<synthesis::Turbulence> turbulence_named(std::string_view name);
/// The reason `name` is no law of the noise sources, none when it is one.
[[nodiscard]] std::optional<std::string> turbulence_problem(std::string_view name);
inline constexpr std::array<std::string_view, 4> area_function_keys{"time_ms", "kind",
                                                                    "noise_offset", "areas"};

/// A score refused, with what it names as fields: `matrix` is the input at
/// fault ("TAg0", "area_functions", or the synthesis' "TAF1"; empty for the
/// score as a whole), `column` its column counted from 1 (0 for none), and
/// `place` where it sits in the score file ("TAg0[2]",
/// "area_functions[1].areas").
class ScoreError : public std::invalid_argument {
 public:
  ScoreError(const std::string& message, std::string matrix, std::size_t column, std::string place);
  [[nodiscard]] const std::string& matrix() const { return matrix_; }
  [[nodiscard]] std::size_t column() const { return column_; }
  [[nodiscard]] const std::string& place() const { return place_; }

 private:
  std::string matrix_;
  std::size_t column_;
  std::string place_;
};

/// The text is not a score: not JSON, a key missing, unknown or of the
/// wrong type, or an area function that does not hold nss areas. The
/// message is "<place>: <problem>".
class ScoreFormatError : public ScoreError {
 public:
  using ScoreError::ScoreError;
};

/// The synthesis refuses the score's values; the message is its reason,
/// followed by the score's place of the column it names.
class ScoreRefused : public ScoreError {
 public:
  using ScoreError::ScoreError;
};

/// The score file cannot be read, or the file policy refuses it (a FIFO, a
/// device, a folder, over 64 MB, no text); the message names it.
class ScoreFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Reads a score. Throws ScoreFormatError naming the place. The values
/// themselves are the synthesis' to accept or refuse.
[[nodiscard]] Score read_score(std::string_view json_text);

/// The score as JSON text that `read_score` reads back to the same score:
/// one breakpoint or area function a line, whole numbers without a point.
[[nodiscard]] std::string write_score(const Score& score);

/// Reads `json_text`, the text of the score file at `path`, as `read_score`
/// does; a ScoreFormatError's message then starts with the path.
[[nodiscard]] Score read_score(std::string_view json_text, const std::filesystem::path& path);

/// Reads the score file at `path` under the file policy of scores
/// (files::read_text_file). Throws ScoreFileError when it cannot be read or
/// is refused, ScoreFormatError (the message then starts with the path)
/// when it is not a score.
[[nodiscard]] Score load_score(const std::filesystem::path& path);

/// Refuses (ScoreFormatError) a score whose glottis never opens: TAg0 and
/// TAgP both empty, so that there is nothing to voice.
void check_voiced(const Score& score);

/// The score's place of column `column` (from 1) of the synthesis input
/// `matrix`: "TAg0[2]", "area_functions[2]" for TAF1 or TAF2; empty for an
/// input that is no track of the score.
[[nodiscard]] std::string score_place(std::string_view matrix, std::size_t column);

}  // namespace tractus::utterance
