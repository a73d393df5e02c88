// Rows per second of a 100000-row analysis batch on one thread and on every
// core, with the project's own model files. The machine may be shared, so
// each figure is the median of three runs.
#include <benchmark/benchmark.h>

#include <ctime>
#include <filesystem>
#include <random>
#include <vector>

#include "tractus/batch.hpp"

namespace tractus::batch {
namespace {

constexpr std::size_t batch_rows = 100000;

std::vector<double> spread_rows(std::size_t count) {
  std::mt19937 generator(11);
  std::uniform_real_distribution<double> parameter(-2.0, 2.0);
  std::vector<double> rows;
  rows.reserve(count * row_width);
  for (std::size_t r = 0; r < count; ++r) {
    for (std::size_t i = 0; i < 7; ++i) rows.push_back(parameter(generator));
    rows.push_back(0.0);
  }
  return rows;
}

void BM_analyse_batch(benchmark::State& state) {
  const std::vector<double> rows = spread_rows(batch_rows);
  AnalysisBatch batch;
  batch.rows = rows;
  batch.data_folders = {std::filesystem::path(TRACTUS_SOURCE_DIR)};
  const auto threads = static_cast<std::size_t>(state.range(0));
  ThreadPool pool(threads);
  NullSink process_output;
  // Processor time of the whole process, all threads together: rows per
  // processor second stay level when the batch scales, so a rate below
  // threads x the one-thread rate with a level figure here means that the
  // cores were busy with other work.
  double processor_seconds = 0.0;
  for (auto _ : state) {
    const std::clock_t start = std::clock();
    const AnalysisBatchResult result = analyse_batch(batch, process_output, pool);
    processor_seconds += static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    benchmark::DoNotOptimize(result.formant_freqs.data());
  }
  state.counters["threads"] = static_cast<double>(pool.thread_count());
  state.counters["rows_per_processor_second"] =
      static_cast<double>(batch_rows) * static_cast<double>(state.iterations()) / processor_seconds;
  state.counters["rows_per_second"] =
      benchmark::Counter(static_cast<double>(batch_rows) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}
// 4 and 8 threads as well: on a shared machine they show how the rate
// grows while free cores remain.
BENCHMARK(BM_analyse_batch)
    ->Arg(1)
    ->Arg(4)
    ->Arg(8)
    ->Arg(static_cast<int64_t>(all_cores()))
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

}  // namespace
}  // namespace tractus::batch

BENCHMARK_MAIN();
