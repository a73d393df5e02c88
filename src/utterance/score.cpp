/*
 * Flattens a score into plain arrays of doubles and describes them as matrices for the synthesis.
 * The constructor copies the score's tracks, and input then hands out pointers to those copies,
 * which hold only while the object lives unchanged.
 */
#include "tractus/score.hpp"

namespace tractus::utterance {

namespace {

std::vector<double> track_matrix(const std::vector<Breakpoint>& track) {
  std::vector<double> matrix;
  matrix.reserve(3 * track.size());
  // One breakpoint after another gives a matrix of 3 rows stored column by column.
  for (const Breakpoint& b : track) matrix.insert(matrix.end(), {b.time_ms, b.value, b.kind});
  return matrix;
}

}  // namespace

ScoreMatrices::ScoreMatrices(const Score& score)
    : nss_(score.nss),
      TAg0_(track_matrix(score.TAg0)),
      TAgP_(track_matrix(score.TAgP)),
      TF0_(track_matrix(score.TF0)),
      dx_(score.dx) {
  for (const AreaBreakpoint& column : score.area_functions) {
    TAF1_.insert(TAF1_.end(), {column.time_ms, column.kind, column.noise_offset});
    TAF2_.insert(TAF2_.end(), column.areas.begin(), column.areas.end());
  }
  // One area function per column when every column holds the same count.
  area_rows_ = score.area_functions.empty() ? 0 : score.area_functions.front().areas.size();
}

synthesis::SynthesisInput ScoreMatrices::input() const {
  const auto columns = [](const std::vector<double>& m, std::size_t rows) {
    // Without area functions the row count is 0, and the guard avoids dividing by it. Otherwise 80
    // values in rows of 40 make 2 columns.
    return rows == 0 ? std::size_t{0} : m.size() / rows;
  };
  return {{&nss_, 1, 1},
          {TAg0_.data(), 3, columns(TAg0_, 3)},
          {TAgP_.data(), 3, columns(TAgP_, 3)},
          {TF0_.data(), 3, columns(TF0_, 3)},
          {TAF1_.data(), 3, columns(TAF1_, 3)},
          {TAF2_.data(), area_rows_, columns(TAF2_, area_rows_)},
          {&dx_, 1, 1}};
}

}  // namespace tractus::utterance
