// Batches against single calls: every row of an analysis batch and every
// signal of a synthesis batch equals the single call bit for bit, whatever
// the number of threads; refused batches report and lose nothing; a batch
// whose waiting thread asks it to stop ends early and the pool goes on.
#include "tractus/batch.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "call_data.hpp"

namespace tractus::batch {
namespace {

namespace fs = std::filesystem;
using analysis::Analysis;
using analysis::AnalysisError;
using analysis::AnalysisInput;
using analysis::AnalysisResult;
using analysis::area_function_size;

// These tests hold batches to the results of single calls. Rows are generated from a seed,
// analysed one at a time, then passed as a batch, and the two are compared by bit pattern;
// synthesis inputs go through the same scheme with a fresh synthesiser for each expected signal.
// Other tests make a batch fail, through missing files, ragged rows, a bad input, an excessive
// thread count or a throwing wait callback. Where a pool is shared, it must then still serve a
// later batch with the right results.
const fs::path source_dir = TRACTUS_SOURCE_DIR;

// Rows spread over the useful range of every parameter, with coupling areas
// from closed to wider than the port can be.
std::vector<double> spread_rows(std::size_t count, unsigned seed) {
  // A fixed seed repeats the same rows in every run. The exact values may differ between standard
  // libraries, which does no harm because batch and single calls share the rows.
  std::mt19937 generator(seed);
  std::uniform_real_distribution<double> parameter(-2.5, 2.5);
  std::uniform_real_distribution<double> coupling(0.0, 3.0);
  std::vector<double> rows;
  for (std::size_t r = 0; r < count; ++r) {
    // Seven parameters and one coupling area make a row of eight values, so 150 rows give 1200
    // values.
    for (std::size_t i = 0; i < 7; ++i) rows.push_back(parameter(generator));
    // Rows 0, 4, 8 and so on get a closed port, which the random range would hardly ever hit
    // exactly.
    rows.push_back(r % 4 == 0 ? 0.0 : coupling(generator));
  }
  return rows;
}

// Comparing bit patterns tells 0.0 from -0.0 and lets a NaN match an identical NaN, neither of
// which == does.
std::uint64_t bits(double value) { return std::bit_cast<std::uint64_t>(value); }
std::uint32_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }

// Compares row `row` of a batch with the single call on the same inputs.
void expect_row_equals_call(const AnalysisBatchResult& batch, std::size_t row,
                            const AnalysisResult& call, bool with_area_functions) {
  const std::size_t count = call.formant_freqs.size();
  // A failed ASSERT leaves this helper but not the calling test, so the remaining rows are still
  // compared.
  ASSERT_EQ(batch.formant_counts[row], static_cast<int>(count)) << "row " << row;
  for (std::size_t k = 0; k < batch.max_formants; ++k) {
    // Cells are stored row by row: with 8 columns, formant 3 of row 2 is at 2 * 8 + 3 = 19.
    const std::size_t cell = row * batch.max_formants + k;
    if (k < count) {
      // The call holds floats and the batch doubles. Widening a float is exact, so the bits must
      // agree once both are doubles.
      EXPECT_EQ(bits(batch.formant_freqs[cell]), bits(double{call.formant_freqs[k]}));
      EXPECT_EQ(bits(batch.bandwidths[cell]), bits(double{call.bandwidths[k]}));
      EXPECT_EQ(bits(batch.amplitudes[cell]), bits(double{call.amplitudes[k]}));
    } else {
      // Columns past the row's own formant count are padded with NaN, so they can't be taken for a
      // measured value.
      EXPECT_TRUE(std::isnan(batch.formant_freqs[cell])) << "row " << row << " formant " << k;
      EXPECT_TRUE(std::isnan(batch.bandwidths[cell]));
      EXPECT_TRUE(std::isnan(batch.amplitudes[cell]));
    }
  }
  // The flag is worked out again from the single call's area function: one section at or below
  // closed_area is enough to close the tract.
  const bool closed = std::any_of(call.area_function.begin(), call.area_function.end(),
                                  [](const TubeSection& s) { return s.area <= closed_area; });
  EXPECT_EQ(batch.closed[row], closed ? 1 : 0) << "row " << row;
  // Without the request the batch leaves area_functions empty, and the indexing below would run
  // past its end.
  if (!with_area_functions) return;
  for (std::size_t j = 0; j < area_function_size; ++j) {
    const TubeSection& section = batch.area_functions[row * area_function_size + j];
    EXPECT_EQ(bits(section.area), bits(call.area_function[j].area)) << "row " << row;
    EXPECT_EQ(bits(section.length), bits(call.area_function[j].length)) << "row " << row;
  }
}

struct SwitchCase {
  const char* name;
  std::array<double, 4> tractcfg;
  std::array<double, 5> phycons;
};

class AnalyseBatchTest : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(AnalyseBatchTest, EveryRowEqualsItsSingleCallOnAnyNumberOfThreads) {
  const SwitchCase& c = GetParam();
  const std::vector<double> rows = spread_rows(150, 7);
  Analysis single({source_dir});
  NullSink console;
  NullSink process_output;
  std::vector<AnalysisResult> calls;
  AnalysisInput input{c.tractcfg, c.phycons, {}};
  // The p3cfg of one input is overwritten for each row, while the switches and physical constants
  // stay the same.
  for (std::size_t r = 0; r * row_width < rows.size(); ++r) {
    std::copy_n(rows.begin() + static_cast<std::ptrdiff_t>(r * row_width), row_width,
                input.p3cfg.begin());
    calls.push_back(single.analyse(input, console, process_output));
  }

  // With four threads rows can finish in any order, so this also checks that results are stored by
  // row index and not by order of completion.
  for (const std::size_t threads : {std::size_t{1}, std::size_t{4}}) {
    AnalysisBatch batch{c.tractcfg, c.phycons, rows, true, {source_dir}};
    const AnalysisBatchResult result = analyse_batch(batch, process_output, threads);
    ASSERT_EQ(result.row_count, calls.size());
    ASSERT_EQ(result.max_formants, 8u);
    for (std::size_t r = 0; r < calls.size(); ++r) {
      expect_row_equals_call(result, r, calls[r], true);
    }
    // The rows reach the padding: some have fewer formants than columns.
    EXPECT_LT(*std::min_element(result.formant_counts.begin(), result.formant_counts.end()), 8);
  }
}

// The name becomes part of the test name, so GoogleTest needs it to be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Switches, AnalyseBatchTest,
    ::testing::Values(
        SwitchCase{"piston_walls", {1, 1, 0, 0}, {0.00114, 35000, 1600, 1.5, 300000}},
        SwitchCase{"open_end_rigid", {0, 0, 0, 1}, {0.00114, 35000, 1600, 1.5, 300000}},
        SwitchCase{"table_nasal", {2, 1, 1, 0}, {0.00114, 35000, 1600, 1.5, 300000}},
        SwitchCase{"piston_nasal_warm_air", {1, 1, 1, 0}, {0.00113, 35400, 1400, 1.6, 280000}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(AnalyseBatch, AreaFunctionsOnlyWhenAskedAndAnEmptyBatchIsEmpty) {
  NullSink process_output;
  const std::vector<double> rows = spread_rows(3, 1);
  AnalysisBatch batch;
  batch.rows = rows;
  batch.data_folders = {source_dir};
  const AnalysisBatchResult plain = analyse_batch(batch, process_output, 2);
  EXPECT_EQ(plain.row_count, 3u);
  EXPECT_TRUE(plain.area_functions.empty());
  EXPECT_EQ(plain.formant_freqs.size(), 3u * plain.max_formants);

  // Zero rows are a valid batch: the result comes back empty and nothing is thrown.
  batch.rows = {};
  const AnalysisBatchResult empty = analyse_batch(batch, process_output, 2);
  EXPECT_EQ(empty.row_count, 0u);
  EXPECT_TRUE(empty.formant_freqs.empty());
  EXPECT_TRUE(empty.formant_counts.empty());
}

// A row whose nasal port takes a whole section leaves the oral tract closed
// there, and is flagged; the same shape without the port is open.
TEST(AnalyseBatch, ClosedTractsAreFlaggedRowByRow) {
  NullSink process_output;
  AnalysisBatch batch;
  // The third switch turns the nasal branch on; the last value of a row is its coupling area.
  batch.tractcfg = {1, 1, 1, 0};
  const std::vector<double> rows{0, 0, 0, 0, 0, 0, 0, 0,     // neutral, no port
                                 0, 0, 0, 0, 0, 0, 0, 100};  // a port wider than the tract
  batch.rows = rows;
  batch.data_folders = {source_dir};
  const AnalysisBatchResult result = analyse_batch(batch, process_output, 1);
  EXPECT_EQ(result.closed, (std::vector<std::uint8_t>{0, 1}));
}

// A wait callback that lets the batch go on changes nothing; one that throws
// stops the batch: its exception comes out, and the pool serves the next
// batch. The stopped batch would take about half a minute on one thread.
TEST(AnalyseBatch, AWaitCallbackSeesTheBatchThroughOrStopsIt) {
  NullSink process_output;
  ThreadPool pool(1);
  AnalysisBatch batch;
  batch.data_folders = {source_dir};
  // The batch has to last long enough for the waiting side to call back at least once, which a
  // handful of rows might not.
  const std::vector<double> rows = spread_rows(1500, 4);
  batch.rows = rows;
  const AnalysisBatchResult expected = analyse_batch(batch, process_output, pool);
  int waits = 0;
  const AnalysisBatchResult watched =
      analyse_batch(batch, process_output, pool, [&waits] { ++waits; });
  EXPECT_GT(waits, 0);
  EXPECT_EQ(watched.formant_freqs.size(), expected.formant_freqs.size());
  for (std::size_t cell = 0; cell < expected.formant_freqs.size(); ++cell) {
    EXPECT_EQ(bits(watched.formant_freqs[cell]), bits(expected.formant_freqs[cell]));
  }

  // The row count is far beyond what could finish within the time limit below, so a quick return
  // can only come from stopping early.
  const std::vector<double> many_rows = spread_rows(200000, 5);
  batch.rows = many_rows;
  int stops = 0;
  const auto started = std::chrono::steady_clock::now();
  try {
    (void)analyse_batch(batch, process_output, pool, [&stops] {
      ++stops;
      throw std::runtime_error("stop now");
    });
    ADD_FAILURE() << "the batch was not stopped";
  } catch (const std::runtime_error& error) {
    // The text shows that the callback's own exception came out and not some other runtime_error.
    EXPECT_EQ(std::string(error.what()), "stop now");
  }
  // After throwing once the callback must not be called again while the batch winds down.
  EXPECT_EQ(stops, 1);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));

  // The same pool is used again: leftovers of the stopped batch would show up here as a delay or
  // as wrong cells.
  batch.rows = rows;
  const AnalysisBatchResult again = analyse_batch(batch, process_output, pool);
  for (std::size_t cell = 0; cell < expected.formant_freqs.size(); ++cell) {
    EXPECT_EQ(bits(again.formant_freqs[cell]), bits(expected.formant_freqs[cell]));
  }
}

// A data folder of our own in which one file at a time can be missing.
class RefusedBatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name is part of the path, so tests of this fixture running side by side don't
    // share a folder.
    folder = fs::temp_directory_path() /
             (std::string("tractus_batch_") +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // An interrupted run may have left the folder behind; remove_all accepts a path that doesn't
    // exist.
    fs::remove_all(folder);
    fs::create_directories(folder);
    // The tests rename and delete files, so they work on a copy and leave the source tree as it
    // was.
    fs::copy(source_dir / "data", folder / "data", fs::copy_options::recursive);
    rows = spread_rows(40, 3);
    batch.rows = rows;
    batch.data_folders = {folder};
  }
  void TearDown() override { fs::remove_all(folder); }

  // The message of the single call on the first row, which must refuse.
  std::string single_call_message() {
    // A new Analysis is made for each call, so it meets the folder in its present state, without
    // data read earlier.
    Analysis single({folder});
    NullSink sink;
    AnalysisInput input{batch.tractcfg, batch.phycons, {}};
    std::copy_n(rows.begin(), row_width, input.p3cfg.begin());
    try {
      (void)single.analyse(input, sink, sink);
    } catch (const AnalysisError& error) {
      return error.what();
    }
    ADD_FAILURE() << "the single call was not refused";
    return {};
  }

  fs::path folder;
  std::vector<double> rows;
  AnalysisBatch batch;
};

TEST_F(RefusedBatchTest, MissingFilesRefuseTheBatchAsTheyRefuseACall) {
  struct Case {
    const char* missing;
    std::array<double, 4> tractcfg;
    const char* reported;  // on the process output, or empty
  };
  const Case cases[] = {
      {"data/specdata/trelm_spec.dat", {1, 1, 0, 0}, ""},
      {"data/area/Nt.are", {1, 1, 1, 0}, "Could not read file [data/area/Nt.are]"},
      {"data/specdata/rad_imp.dat",
       {2, 1, 0, 0},
       "Could not read file [data/specdata/rad_imp.dat]"},
  };
  // One pool serves all three cases, so the later ones also show that it survived the earlier
  // refusals.
  ThreadPool pool(3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.missing);
    const fs::path moved = folder / "moved_away";
    // The file is renamed inside the test's own folder, which makes it missing under its usual
    // path and easy to put back.
    fs::rename(folder / c.missing, moved);
    // The switches must be set before single_call_message, which reads them from the batch.
    batch.tractcfg = c.tractcfg;
    const std::string expected = single_call_message();
    // A new sink for each case keeps a message from an earlier case from satisfying the search
    // below.
    StringSink process_output;
    try {
      (void)analyse_batch(batch, process_output, pool);
      ADD_FAILURE() << "the batch was not refused";
    } catch (const AnalysisError& error) {
      EXPECT_EQ(std::string(error.what()), expected);
    }
    // An empty search text is found in any output, so a case without a reported message is checked
    // by its exception alone.
    EXPECT_NE(process_output.text().find(c.reported), std::string::npos) << process_output.text();

    // Once the file is back, the same pool gives the single calls' results.
    fs::rename(moved, folder / c.missing);
    const AnalysisBatchResult result = analyse_batch(batch, process_output, pool);
    Analysis single({folder});
    NullSink sink;
    AnalysisInput input{batch.tractcfg, batch.phycons, {}};
    // A step of 13 samples rows 0, 13, 26 and 39 of the 40, which includes the first and the last.
    for (std::size_t r = 0; r < result.row_count; r += 13) {
      std::copy_n(rows.begin() + static_cast<std::ptrdiff_t>(r * row_width), row_width,
                  input.p3cfg.begin());
      expect_row_equals_call(result, r, single.analyse(input, sink, sink), false);
    }
  }
}

TEST_F(RefusedBatchTest, AMissingNasalFileRefusesOnlyTheNasalBranch) {
  fs::remove(folder / "data/area/Nt.are");
  StringSink process_output;
  batch.tractcfg = {1, 1, 0, 0};
  const AnalysisBatchResult result = analyse_batch(batch, process_output, 2);
  EXPECT_EQ(result.row_count, rows.size() / row_width);
  // The whole output is compared, so the message must appear once for the batch and not once for
  // each row or thread.
  EXPECT_EQ(process_output.text(), "Could not read file [data/area/Nt.are]");
}

TEST_F(RefusedBatchTest, DataReadOnceServesEveryEvaluationAfterTheFilesAreGone) {
  NullSink sink;
  // These switches need both the radiation table and the nasal file, so both must have been read
  // before the folder goes.
  const std::array<double, 4> tractcfg{2, 1, 1, 0};
  AnalysisInput input{tractcfg, batch.phycons, {}};
  std::copy_n(rows.begin(), row_width, input.p3cfg.begin());
  Analysis single({folder});
  // The expected result has to be computed while the files still exist.
  const AnalysisResult expected = single.analyse(input, sink, sink);

  const analysis::AnalysisData data({folder}, tractcfg, sink);
  fs::remove_all(folder / "data");
  analysis::AnalysisEvaluator evaluator(data);
  AnalysisResult result;
  // The evaluator and the result object are both reused, so values left from one pass must not add
  // to or alter the next.
  for (int repeat = 0; repeat < 3; ++repeat) {
    evaluator.evaluate(input, result);
    EXPECT_EQ(result.levels, expected.levels);
    EXPECT_EQ(result.formant_freqs, expected.formant_freqs);
    EXPECT_EQ(result.bandwidths, expected.bandwidths);
  }
}

TEST_F(RefusedBatchTest, RowsThatAreNotWholeAreRefused) {
  NullSink process_output;
  // Thirteen values are one whole row of eight and five left over.
  const std::vector<double> ragged(rows.begin(), rows.begin() + 13);
  batch.rows = ragged;
  try {
    (void)analyse_batch(batch, process_output, 2);
    ADD_FAILURE() << "the ragged rows were accepted";
  } catch (const std::invalid_argument& error) {
    EXPECT_NE(std::string(error.what()).find("13 values"), std::string::npos) << error.what();
  }
}

TEST(AnalysisEvaluator, RefusesSwitchesThatNeedDataNotRead) {
  NullSink sink;
  // With the first switch at 1 the radiation table isn't read; the input below asks for it with a
  // 2.
  const analysis::AnalysisData without_table({source_dir}, {1, 1, 0, 0}, sink);
  analysis::AnalysisEvaluator evaluator(without_table);
  AnalysisResult result;
  AnalysisInput input{{2, 1, 0, 0}, {0.00114, 35000, 1600, 1.5, 300000}, {}};
  EXPECT_THROW(evaluator.evaluate(input, result), AnalysisError);
  // The refusal leaves the evaluator as it was: the next input is analysed.
  input.tractcfg = {1, 1, 0, 0};
  evaluator.evaluate(input, result);
  // A separate Analysis gives the reference, so any trace the refused input left in the evaluator
  // would show as a difference.
  Analysis single({source_dir});
  const AnalysisResult call = single.analyse(input, sink, sink);
  EXPECT_EQ(result.formant_freqs, call.formant_freqs);
  EXPECT_EQ(result.levels, call.levels);
  EXPECT_EQ(result.scan_freqs, call.scan_freqs);
}

TEST(ScanFrequencies, StartAt40HzRiseAndStayWithin5000Hz) {
  Analysis single({source_dir});
  NullSink sink;
  const AnalysisInput input{{1, 1, 0, 0}, {0.00114, 35000, 1600, 1.5, 300000}, {}};
  const AnalysisResult call = single.analyse(input, sink, sink);
  ASSERT_EQ(call.scan_freqs.size(), call.levels.size());
  EXPECT_EQ(call.scan_freqs.front(), 40.0f);
  EXPECT_LE(call.scan_freqs.back(), 5000.0f);
  // The step varies within these bounds. From 40 to 5000 Hz at no less than 0.5 Hz a step, a scan
  // has at most 9920 steps.
  for (std::size_t i = 1; i < call.scan_freqs.size(); ++i) {
    const float step = call.scan_freqs[i] - call.scan_freqs[i - 1];
    EXPECT_GE(step, 0.5f);
    EXPECT_LE(step, 40.0f);
  }
  // Every formant is one of the scan points.
  for (const float formant : call.formant_freqs) {
    // Exact equality works because a formant is reported as the scan frequency itself, with no
    // interpolation between points.
    EXPECT_NE(std::find(call.scan_freqs.begin(), call.scan_freqs.end(), formant),
              call.scan_freqs.end());
  }
}

using synthesis::testing::CallData;

TEST(SynthesiseBatch, EverySignalEqualsAFreshSynthesiserOnAnyNumberOfThreads) {
  const std::vector<CallData> calls{synthesis::testing::steady_vowel(8, 2.0, 17.5, 30.0),
                                    synthesis::testing::moving_vowel(12, 40.0, {1, 2}),
                                    synthesis::testing::steady_vowel(20, 0.4, 15.0, 25.0, 180.0),
                                    synthesis::testing::moving_vowel(5, 20.0, {2})};
  std::vector<synthesis::SynthesisInput> inputs;
  std::vector<std::vector<float>> expected;
  for (const CallData& call : calls) {
    inputs.push_back(call.input());
    // Each expected signal comes from a new synthesiser, so state carried from one input to the
    // next inside a batch would make the signals differ.
    synthesis::Synthesiser fresh;
    expected.push_back(fresh.synthesise(call.input()));
  }
  // Four inputs on three threads force at least one thread to take a second input; on one thread
  // all four follow each other.
  for (const std::size_t threads : {std::size_t{1}, std::size_t{3}}) {
    const std::vector<std::vector<float>> signals = synthesise_batch(inputs, threads);
    ASSERT_EQ(signals.size(), expected.size());
    for (std::size_t i = 0; i < signals.size(); ++i) {
      EXPECT_EQ(signals[i], expected[i]) << "input " << i << " on " << threads << " threads";
    }
  }
}

TEST(SynthesiseBatch, ARefusedInputIsNamedAndTheNextBatchRuns) {
  CallData good = synthesis::testing::steady_vowel(8, 2.0, 17.5, 20.0);
  CallData bad = good;
  // Only this value differs from the good input, so the refusal must be due to it.
  bad.nss = 41;
  const std::vector<synthesis::SynthesisInput> inputs{good.input(), bad.input()};
  ThreadPool pool(2);
  try {
    (void)synthesise_batch(inputs, pool);
    ADD_FAILURE() << "the batch was accepted";
  } catch (const std::invalid_argument& error) {
    // Inputs are numbered from zero, so the second one is "input 1".
    EXPECT_NE(std::string(error.what()).find("input 1"), std::string::npos) << error.what();
  }
  const std::vector<synthesis::SynthesisInput> good_only{good.input()};
  synthesis::Synthesiser fresh;
  EXPECT_EQ(synthesise_batch(good_only, pool).front(), fresh.synthesise(good.input()));
}

// The synthesis under way stops within a progress interval and the queued
// inputs are skipped: three 300 s signals would take several seconds each.
TEST(SynthesiseBatch, AWaitCallbackThatThrowsStopsTheSyntheses) {
  const CallData long_vowel = synthesis::testing::steady_vowel(40, 1.0, 17.5, 300000.0);
  const std::vector<synthesis::SynthesisInput> inputs(3, long_vowel.input());
  // With a single worker one synthesis runs while the others wait in the queue, so both ways of
  // stopping are exercised.
  ThreadPool pool(1);
  const auto started = std::chrono::steady_clock::now();
  try {
    (void)synthesise_batch(inputs, pool, [] { throw std::runtime_error("stop now"); });
    ADD_FAILURE() << "the batch was not stopped";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(std::string(error.what()), "stop now");
  }
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));

  // The pool that was stopped now runs a short input with a callback that does nothing, and must
  // match a fresh synthesiser.
  const CallData short_vowel = synthesis::testing::steady_vowel(8, 2.0, 17.5, 20.0);
  const std::vector<synthesis::SynthesisInput> short_input{short_vowel.input()};
  synthesis::Synthesiser fresh;
  EXPECT_EQ(synthesise_batch(short_input, pool, [] {}).front(),
            fresh.synthesise(short_vowel.input()));
}

TEST(Batches, ATooLargeThreadCountIsRefusedBeforeAnyWork) {
  NullSink process_output;
  AnalysisBatch batch;
  const std::vector<double> rows = spread_rows(2, 1);
  batch.rows = rows;
  batch.data_folders = {source_dir};
  // One more than the limit checks the boundary itself; the synthesis call below uses a count that
  // could never be started.
  EXPECT_THROW((void)analyse_batch(batch, process_output, max_thread_count + 1),
               std::invalid_argument);
  const CallData vowel = synthesis::testing::steady_vowel(8, 2.0, 17.5, 20.0);
  const std::vector<synthesis::SynthesisInput> inputs{vowel.input()};
  EXPECT_THROW((void)synthesise_batch(inputs, std::size_t{1} << 63), std::invalid_argument);
  // A thread count beyond the rows is cut down to them, not refused.
  EXPECT_EQ(analyse_batch(batch, process_output, max_thread_count).row_count, 2u);
}

}  // namespace
}  // namespace tractus::batch
