// The pool runs every task once, hands back results and exceptions through
// the futures, keeps working after a task failed, drains its queue when it
// is destroyed, and fails cleanly when the system refuses a thread.
#include "tractus/thread_pool.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <stdexcept>
#include <string>
#include <system_error>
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

// A failure early in the list does not leave later tasks running: all end
// before the first failure is thrown again.
TEST(ThreadPool, WaitingForAllEndsEveryTaskThenThrowsTheFirstFailure) {
  ThreadPool pool(3);
  std::atomic<int> done{0};
  std::vector<std::future<void>> tasks;
  for (int i = 0; i < 30; ++i) {
    tasks.push_back(pool.submit([&done, i] {
      ++done;
      if (i == 2 || i == 20) throw std::runtime_error("task " + std::to_string(i));
    }));
  }
  try {
    wait_for_all(tasks);
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(std::string(error.what()), "task 2");
  }
  EXPECT_EQ(done.load(), 30);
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

// Starts real threads until `allowed` have started, then fails as the
// system does when no address space is left for a thread's stack; counts
// the workers that have ended.
struct LimitedStarter {
  std::size_t allowed = 0;
  std::size_t attempts = 0;
  std::atomic<std::size_t> ended{0};

  std::thread operator()(std::function<void()> work) {
    if (++attempts > allowed) {
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                              "thread start refused");
    }
    return std::thread([this, work = std::move(work)] {
      work();
      ++ended;
    });
  }
};

TEST(ThreadPool, ARefusedThreadStopsTheStartedWorkersAndSaysHowFarItCame) {
  for (const std::size_t allowed : {std::size_t{0}, std::size_t{3}}) {
    LimitedStarter starter{allowed};
    try {
      const ThreadPool pool(8, std::ref(starter));
      ADD_FAILURE() << "the pool was made";
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(std::string(error.what()),
                "could not start worker thread " + std::to_string(allowed + 1) +
                    " of 8 (thread start refused: Resource temporarily unavailable); ask for "
                    "fewer threads");
    }
    EXPECT_EQ(starter.attempts, allowed + 1);  // no further start after the refusal
    EXPECT_EQ(starter.ended.load(), allowed);  // every started worker was joined
  }
  // A refused pool ends nothing: the next one works.
  ThreadPool pool(2);
  EXPECT_EQ(pool.submit([] { return 5; }).get(), 5);
}

TEST(ThreadPool, RefusesMoreThreadsThanItMayHave) {
  for (const std::size_t threads : {max_thread_count + 1, std::size_t{1} << 63}) {
    try {
      const ThreadPool pool(threads);
      ADD_FAILURE() << threads << " threads were accepted";
    } catch (const std::invalid_argument& error) {
      EXPECT_EQ(std::string(error.what()),
                "thread count " + std::to_string(threads) + " is too large; at most " +
                    std::to_string(max_thread_count) + " worker threads, or 0 for one per core");
    }
    EXPECT_THROW((void)worker_count(threads, 4), std::invalid_argument);
  }
}

TEST(WorkerCount, NoMoreWorkersThanTasksAndAtLeastOne) {
  struct Case {
    std::size_t threads;
    std::size_t tasks;
    std::size_t expected;
  };
  const std::size_t cores = std::min(all_cores(), max_thread_count);
  const Case cases[] = {
      {1000, 4, 4},
      {3, 100, 3},
      {8, 0, 1},
      {0, 1, 1},
      {1, 1, 1},
      {0, 100000, cores},
      {max_thread_count, 100000, max_thread_count},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(worker_count(c.threads, c.tasks), c.expected)
        << c.threads << " threads, " << c.tasks << " tasks";
  }
}

}  // namespace
}  // namespace tractus
