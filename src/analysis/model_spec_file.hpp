// Reading the articulatory model file into a ModelSpec, and converting its
// distances to model units.
#pragma once

#include <cstddef>
#include <string_view>

#include "analysis_types.hpp"

namespace tractus::analysis {

/// Formatted reads over the bytes of a text file with the semantics of C's
/// scanf: numbers and words skip leading white space (line ends included),
/// and a read that ends in a line end also discards all white space after it.
class ByteScanner {
 public:
  explicit ByteScanner(std::string_view bytes) : bytes_(bytes) {}

  void skip_white_space();
  /// "%d": optional sign and decimal digits; false (position unchanged past
  /// the white space) when no integer stands there or it does not fit.
  bool read_int(int& value);
  /// "%f" into a float32; false when no number stands there.
  bool read_float(float& value);
  /// "%s": a run of non-blank characters, discarded; false at end of text.
  bool read_word();
  /// Discards characters through the n-th following newline; n <= 0 reads
  /// nothing; stops at the end of the text. The count is wide because a
  /// count from the file plus the lines that follow it may pass the int range.
  void skip_lines(long long n);

  [[nodiscard]] std::size_t position() const { return position_; }
  /// 1-based line of the current position, for messages.
  [[nodiscard]] int line_number() const;

 private:
  template <class Number>
  bool read_number(Number& value);

  std::string_view bytes_;
  std::size_t position_ = 0;
};

/// Reads the model file `bytes` (shown as `file` in messages). Throws
/// AnalysisError with the factor-test messages, or with a message naming the
/// file and the fault when the file ends early, holds an unreadable number
/// where one is required, or describes a model beyond the capacities or
/// inconsistent with its own outline (see the checks in the source).
[[nodiscard]] ModelSpec read_model_spec(std::string_view bytes, std::string_view file);

/// Converts every distance of a read model into model units, in place, and
/// moves the grid origin to the drawing's (`drawing_origin`, `drawing_origin`).
void normalise_model_spec(ModelSpec& spec);

}  // namespace tractus::analysis
