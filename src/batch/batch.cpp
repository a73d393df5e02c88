/*
 * Runs many analyses or syntheses on a thread pool and returns their results in the order of the
 * input. Both kinds check their input before submitting work, and the tasks then write without
 * locks into storage of the calling function, each to rows or signals of its own. A shared stop
 * flag lets one failure, or an exception from the waiting callback, end the remaining work early.
 * wait_for_all has to collect every task before that storage is returned or destroyed. The
 * overloads that take a thread count create a pool for the one call.
 */
#include "tractus/batch.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <future>
#include <limits>
#include <stdexcept>

#include "messages.hpp"

namespace tractus::batch {

namespace {

using analysis::AnalysisData;
using analysis::AnalysisEvaluator;
using analysis::AnalysisInput;
using analysis::AnalysisResult;
using analysis::area_function_size;

// Rows handed to a worker at a time: enough to make the shared counter
// rare, few enough that the workers finish close together.
constexpr std::size_t rows_per_chunk = 32;

// Rounds up: 0 rows give 0 chunks, 32 give 1 and 33 give 2.
std::size_t chunk_count(std::size_t row_count) {
  return (row_count + rows_per_chunk - 1) / rows_per_chunk;
}

// Thrown inside a synthesis that the batch stops; never leaves the batch.
struct SynthesisStopped {};

// Waits for every task, then throws the first failure, so that no task
// outlives the storage it writes into. A failure, or an exception of
// `while_waiting`, sets `stop` so that the other tasks end early.
void wait_for_all(std::vector<std::future<void>>& tasks, std::atomic<bool>& stop,
                  const WaitCallback& while_waiting) {
  // The first failure in list order, not in time: if tasks 0 and 2 both fail, task 0's exception
  // is the one rethrown, unless the callback threw before it was collected.
  std::exception_ptr failure;
  for (auto& task : tasks) {
    // Polls only to give the callback its turns. Without a callback, or once a failure is kept,
    // get() below does the waiting.
    while (while_waiting && !failure &&
           task.wait_for(wait_poll_interval) == std::future_status::timeout) {
      try {
        while_waiting();
      } catch (...) {
        failure = std::current_exception();
        stop = true;
      }
    }
    try {
      task.get();
    } catch (const SynthesisStopped&) {
      // Stopped because of a failure already kept.
    } catch (...) {
      if (!failure) failure = std::current_exception();
      stop = true;
    }
  }
  if (failure) std::rethrow_exception(failure);
}

// Writes the outputs of row `row` into the batch arrays.
void store_row(const AnalysisResult& result, std::size_t row, bool keep_area_functions,
               AnalysisBatchResult& out) {
  // Row 2 with 4 formants per row starts at cell 8. Cells beyond the formants found keep the NaN
  // they were filled with.
  const std::size_t first = row * out.max_formants;
  const std::size_t count = std::min(result.formant_freqs.size(), out.max_formants);
  for (std::size_t k = 0; k < count; ++k) {
    out.formant_freqs[first + k] = result.formant_freqs[k];
    out.bandwidths[first + k] = result.bandwidths[k];
    out.amplitudes[first + k] = result.amplitudes[k];
  }
  out.formant_counts[row] = static_cast<int>(count);
  // Workers write neighbouring rows at the same time, so each flag must be an object of its own; a
  // std::vector<bool>, which packs its flags, would make this a data race.
  out.closed[row] = std::any_of(result.area_function.begin(), result.area_function.end(),
                                [](const TubeSection& s) { return s.area <= closed_area; })
                        ? 1
                        : 0;
  if (keep_area_functions) {
    std::copy(result.area_function.begin(), result.area_function.end(),
              out.area_functions.begin() + static_cast<std::ptrdiff_t>(row * area_function_size));
  }
}

}  // namespace

// Must not run inside a job of the same pool: it blocks until its tasks finish, and with a single
// worker none of them could start. A batch without rows submits nothing and returns empty arrays.
AnalysisBatchResult analyse_batch(const AnalysisBatch& batch, TextSink& process_output,
                                  ThreadPool& pool, const WaitCallback& while_waiting) {
  if (batch.rows.size() % row_width != 0) {
    throw std::invalid_argument(messages::rows_not_whole(batch.rows.size(), row_width));
  }
  // Built once on the calling thread; the evaluators of all workers share it.
  const AnalysisData data(batch.data_folders, batch.tractcfg, process_output);

  AnalysisBatchResult out;
  out.row_count = batch.rows.size() / row_width;
  out.max_formants = static_cast<std::size_t>(analysis::AcousticConfig{}.max_formants);
  const std::size_t cells = out.row_count * out.max_formants;
  constexpr double padding = std::numeric_limits<double>::quiet_NaN();
  out.formant_freqs.assign(cells, padding);
  out.bandwidths.assign(cells, padding);
  out.amplitudes.assign(cells, padding);
  out.formant_counts.assign(out.row_count, 0);
  out.closed.assign(out.row_count, 0);
  if (batch.keep_area_functions) out.area_functions.assign(out.row_count * area_function_size, {});

  const std::size_t chunks = chunk_count(out.row_count);
  // A task without a chunk would have nothing to do: 40 rows make 2 chunks, so 2 tasks even on 8
  // threads.
  const std::size_t workers = std::min(pool.thread_count(), chunks);
  std::atomic<std::size_t> next_chunk{0};
  std::atomic<bool> stop{false};
  std::vector<std::future<void>> tasks;
  tasks.reserve(workers);
  for (std::size_t w = 0; w < workers; ++w) {
    tasks.push_back(pool.submit([&] {
      // Evaluator, input and result belong to one task, which leaves the counter, the stop flag
      // and the output arrays as the shared state that changes.
      AnalysisEvaluator evaluator(data);
      AnalysisInput input;
      input.tractcfg = batch.tractcfg;
      input.phycons = batch.phycons;
      AnalysisResult result;
      try {
        // The atomic increment gives each chunk to exactly one worker. The stop flag is read
        // between chunks, so a worker may still finish up to 32 rows after a failure elsewhere.
        for (std::size_t chunk = next_chunk++; chunk < chunks && !stop; chunk = next_chunk++) {
          // Cuts the last chunk short: with 40 rows, chunk 1 covers rows 32 to 39.
          const std::size_t end = std::min(out.row_count, (chunk + 1) * rows_per_chunk);
          for (std::size_t row = chunk * rows_per_chunk; row < end; ++row) {
            std::copy_n(batch.rows.begin() + static_cast<std::ptrdiff_t>(row * row_width),
                        row_width, input.p3cfg.begin());
            evaluator.evaluate(input, result);
            store_row(result, row, batch.keep_area_functions, out);
          }
        }
      } catch (...) {
        // Set here because wait_for_all may still be blocked on an earlier task and see this
        // failure late; the rethrow puts the exception into the future.
        stop = true;
        throw;
      }
    }));
  }
  wait_for_all(tasks, stop, while_waiting);
  return out;
}

AnalysisBatchResult analyse_batch(const AnalysisBatch& batch, TextSink& process_output,
                                  std::size_t thread_count, const WaitCallback& while_waiting) {
  // The division rounds down; the overload called next refuses rows that are not whole. Without
  // rows the pool still gets one thread.
  ThreadPool pool(worker_count(thread_count, chunk_count(batch.rows.size() / row_width)));
  return analyse_batch(batch, process_output, pool, while_waiting);
}

std::vector<std::vector<float>> synthesise_batch(std::span<const synthesis::SynthesisInput> inputs,
                                                 ThreadPool& pool,
                                                 const WaitCallback& while_waiting) {
  // Every input is checked before any is synthesised, so one bad input refuses the batch at no
  // cost in computing.
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const CallCheck check = synthesis::check_input(inputs[i]);
    if (!check.passed) {
      throw std::invalid_argument(messages::input_refused(i, check.reason));
    }
  }
  std::vector<std::vector<float>> signals(inputs.size());
  std::atomic<bool> stop{false};
  // Throwing from the progress callback is how a synthesis already under way is abandoned. All
  // tasks share this one object, which only reads the atomic flag.
  const synthesis::ProgressCallback stop_when_asked = [&stop](const synthesis::SynthesisProgress&) {
    if (stop) throw SynthesisStopped{};
  };
  std::vector<std::future<void>> tasks;
  tasks.reserve(inputs.size());
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    tasks.push_back(pool.submit([&signals, &inputs, &stop, &stop_when_asked, i] {
      // A task still queued when the batch stops leaves its signal empty; the caller never sees
      // that, because wait_for_all throws.
      if (stop) return;
      try {
        // A new object for each input, so no state of the synthesiser carries over from one signal
        // to the next.
        synthesis::Synthesiser fresh;
        signals[i] = fresh.synthesise(inputs[i], stop_when_asked);
      } catch (...) {
        stop = true;
        throw;
      }
    }));
  }
  // The tasks hold references to signals, stop and the callback, so all of them must end before
  // this function does.
  wait_for_all(tasks, stop, while_waiting);
  return signals;
}

std::vector<std::vector<float>> synthesise_batch(std::span<const synthesis::SynthesisInput> inputs,
                                                 std::size_t thread_count,
                                                 const WaitCallback& while_waiting) {
  ThreadPool pool(worker_count(thread_count, inputs.size()));
  return synthesise_batch(inputs, pool, while_waiting);
}

}  // namespace tractus::batch
