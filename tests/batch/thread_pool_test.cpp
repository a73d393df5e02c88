// The pool runs every task once, hands back results and exceptions through
// the futures, keeps working after a task failed, and drains its queue when
// it is destroyed.
#include "tractus/thread_pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

namespace tractus {
namespace {

TEST(ThreadPool, RunsEveryTaskOnceAndReturnsItsResult) {
  for (const std::size_t threads : {std::size_t{1}, std::size_t{4}}) {
    ThreadPool pool(threads);
    EXPECT_EQ(pool.thread_count(), threads);
    std::vector<std::atomic<int>> runs(500);
    std::vector<std::future<std::size_t>> results;
    for (std::size_t i = 0; i < runs.size(); ++i) {
      results.push_back(pool.submit([&runs, i] {
        ++runs[i];
        return i * i;
      }));
    }
    for (std::size_t i = 0; i < results.size(); ++i) EXPECT_EQ(results[i].get(), i * i);
    for (const auto& count : runs) EXPECT_EQ(count.load(), 1);
  }
}

TEST(ThreadPool, AnExceptionReachesTheCallerAndThePoolGoesOn) {
  ThreadPool pool(2);
  auto failing = pool.submit([]() -> int { throw std::runtime_error("task failed"); });
  try {
    (void)failing.get();
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(std::string(error.what()), "task failed");
  }
  EXPECT_EQ(pool.submit([] { return 7; }).get(), 7);
}

TEST(ThreadPool, DestructionRunsTheTasksStillQueued) {
  std::atomic<int> done{0};
  {
    ThreadPool pool(1);
    for (int i = 0; i < 100; ++i) (void)pool.submit([&done] { ++done; });
  }
  EXPECT_EQ(done.load(), 100);
}

TEST(ThreadPool, ZeroThreadsMeansOnePerCore) {
  const ThreadPool pool(0);
  EXPECT_EQ(pool.thread_count(), all_cores());
  EXPECT_GE(all_cores(), 1u);
}

}  // namespace
}  // namespace tractus
