/*
 * Prepares a score for the synthesis: its breakpoint lists become flat matrices stored column by
 * column, and the nasal tract is loaded when the velum track opens the port. ScoreMatrices owns
 * those numbers, and input() hands out views of them. A caller therefore picks the nasal sections
 * first, builds the ScoreMatrices with them and keeps it alive while the input is in use.
 */
#include "tractus/score.hpp"

#include <algorithm>

#include "data_text.hpp"
#include "messages.hpp"
#include "tractus/input_file.hpp"
#include "tractus/nasal_tract.hpp"
#include "tractus/presets.hpp"

namespace tractus::utterance {

namespace {

// Three rows per breakpoint, one column after another: (0, 5, 1) and (10, 6, 0) become 0 5 1 10 6
// 0.
std::vector<double> track_matrix(const std::vector<Breakpoint>& track) {
  std::vector<double> matrix;
  matrix.reserve(3 * track.size());
  for (const Breakpoint& b : track) matrix.insert(matrix.end(), {b.time_ms, b.value, b.kind});
  return matrix;
}

}  // namespace

// The latest time in any track or area function, wherever it stands in its list; a score without
// breakpoints has length 0.
double score_length_ms(const Score& score) {
  double length = 0.0;
  for (const auto* track : {&score.TAg0, &score.TAgP, &score.TF0, &score.velum}) {
    for (const Breakpoint& point : *track) length = std::max(length, point.time_ms);
  }
  for (const AreaBreakpoint& point : score.area_functions) length = std::max(length, point.time_ms);
  return length;
}

bool opens_port(const Score& score) {
  // Kept in a local because the view passed on only points at its numbers.
  const std::vector<double> velum = track_matrix(score.velum);
  return synthesis::port_opens({velum.data(), 3, score.velum.size()});
}

// Each failure, from a missing file to bad contents, is thrown as a NasalTractFileError.
std::vector<TubeSection> load_nasal_tract(const std::vector<std::filesystem::path>& data_folders) {
  const auto path = find_data_file(data_folders, nasal_tract_file);
  if (!path) {
    throw NasalTractFileError(messages::nasal_tract_not_found(folder_list(data_folders)));
  }
  // Read as the analysis reads it, so that both take the same sections.
  std::string contents;
  const files::FileRead found = files::read_file(*path, files::FileKind::data, contents);
  // A refusal brings its own text, so it is tested before the general failure to read.
  if (found.outcome == files::FileRead::Outcome::refused) throw NasalTractFileError(found.refusal);
  if (!found) throw NasalTractFileError(messages::cannot_read(path->string()));
  std::vector<TubeSection> sections;
  if (const auto problem = analysis::read_nasal_tract_file(contents, sections)) {
    throw NasalTractFileError(messages::in_file(path->string(), *problem));
  }
  return sections;
}

std::vector<TubeSection> nasal_tract_for(const Score& score,
                                         const std::vector<std::filesystem::path>& data_folders) {
  // The file is looked for only when the port opens, so a score that keeps it closed works without
  // one.
  return opens_port(score) ? load_nasal_tract(data_folders) : std::vector<TubeSection>{};
}

std::vector<TubeSection> nasal_tract_for(const synthesis::MatrixView& velum,
                                         const std::vector<std::filesystem::path>& data_folders) {
  // The row count is tested first, so port_opens sees only matrices of three rows; any other shape
  // counts here as a closed port.
  const bool opens = velum.rows == 3 && synthesis::port_opens(velum);
  return opens ? load_nasal_tract(data_folders) : std::vector<TubeSection>{};
}

// Copies what it needs, so the score may be changed or destroyed afterwards.
ScoreMatrices::ScoreMatrices(const Score& score, std::vector<TubeSection> nasal_sections)
    : nss_(score.nss),
      TAg0_(track_matrix(score.TAg0)),
      TAgP_(track_matrix(score.TAgP)),
      TF0_(track_matrix(score.TF0)),
      dx_(score.dx),
      velum_(track_matrix(score.velum)),
      nasal_sections_(std::move(nasal_sections)),
      turbulence_(score.turbulence) {
  // Each area breakpoint is split in two: time, kind and noise offset go to TAF1, its areas to
  // TAF2, and the same column index joins them again.
  for (const AreaBreakpoint& column : score.area_functions) {
    TAF1_.insert(TAF1_.end(), {column.time_ms, column.kind, column.noise_offset});
    TAF2_.insert(TAF2_.end(), column.areas.begin(), column.areas.end());
  }
  // One area function per column when every column holds the same count.
  area_rows_ = score.area_functions.empty() ? 0 : score.area_functions.front().areas.size();
}

// The views and the pointers to nss_ and dx_ refer to members, so the result is valid only while
// this object lives.
synthesis::SynthesisInput ScoreMatrices::input() const {
  // Zero rows, as in a score without area functions, would divide by zero. The division drops a
  // remainder: columns of 5, 5 and 4 areas give 14 / 5 = 2 columns in TAF2 beside 3 in TAF1.
  const auto columns = [](const std::vector<double>& m, std::size_t rows) {
    return rows == 0 ? std::size_t{0} : m.size() / rows;
  };
  synthesis::SynthesisInput input{{&nss_, 1, 1},
                                  {TAg0_.data(), 3, columns(TAg0_, 3)},
                                  {TAgP_.data(), 3, columns(TAgP_, 3)},
                                  {TF0_.data(), 3, columns(TF0_, 3)},
                                  {TAF1_.data(), 3, columns(TAF1_, 3)},
                                  {TAF2_.data(), area_rows_, columns(TAF2_, area_rows_)},
                                  {&dx_, 1, 1}};
  input.velum = {velum_.data(), 3, columns(velum_, 3)};
  input.nasal_sections = nasal_sections_;
  input.turbulence = turbulence_;
  return input;
}

}  // namespace tractus::utterance
