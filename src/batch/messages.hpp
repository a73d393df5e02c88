// The texts of the batches that a caller sees when a batch is refused.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tractus::batch::messages {

inline std::string rows_not_whole(std::size_t value_count, std::size_t row_width) {
  return "analyse_batch: the rows hold " + std::to_string(value_count) +
         " values, which is not a whole number of rows of " + std::to_string(row_width);
}

/// `input` counts from 0.
inline std::string input_refused(std::size_t input, std::string_view reason) {
  return "synthesise_batch: input " + std::to_string(input) + " is refused: " + std::string(reason);
}

}  // namespace tractus::batch::messages
