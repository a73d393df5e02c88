// The texts of the batches and of the thread pool that a caller sees when a
// batch or a pool is refused.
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

inline std::string too_many_threads(std::size_t requested, std::size_t most) {
  return "thread count " + std::to_string(requested) + " is too large; at most " +
         std::to_string(most) + " worker threads, or 0 for one per core";
}

/// `started` threads had started, of `requested`.
inline std::string thread_refused(std::size_t started, std::size_t requested,
                                  std::string_view reason) {
  return "could not start worker thread " + std::to_string(started + 1) + " of " +
         std::to_string(requested) + " (" + std::string(reason) + "); ask for fewer threads";
}

}  // namespace tractus::batch::messages
