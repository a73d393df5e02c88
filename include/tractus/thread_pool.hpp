// A small pool of worker threads of fixed size that runs submitted tasks in
// the order they were submitted.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace tractus {

/// The number of threads the processor runs at once (at least 1).
[[nodiscard]] std::size_t all_cores();

/// The most workers a pool may be asked for.
inline constexpr std::size_t max_thread_count = 1024;

/// The workers worth starting for `task_count` tasks: `thread_count` (0: one
/// per core), never more than the tasks, at least 1. Throws
/// `std::invalid_argument` when `thread_count` exceeds `max_thread_count`.
[[nodiscard]] std::size_t worker_count(std::size_t thread_count, std::size_t task_count);

/// Starts one worker thread running `work`, or throws a `std::exception`
/// when it cannot; the pool's own starter constructs a `std::thread`.
using ThreadStarter = std::function<std::thread(std::function<void()> work)>;

/// A fixed set of worker threads taking tasks from one queue. Tasks may be
/// submitted from any thread. The destructor runs every task already
/// submitted, then joins the workers.
class ThreadPool {
 public:
  /// `thread_count` workers; 0 means one per core (`all_cores()`, at most
  /// `max_thread_count`). Throws `std::invalid_argument` when `thread_count`
  /// exceeds `max_thread_count`. When the system refuses a thread (no
  /// address space left for its stack, a limit on threads), the workers
  /// already started are stopped and joined and `std::runtime_error` says
  /// how many could start: by then the work itself would find no room.
  explicit ThreadPool(std::size_t thread_count = 0);
  /// The same, each worker started by `start_thread`.
  ThreadPool(std::size_t thread_count, const ThreadStarter& start_thread);
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  [[nodiscard]] std::size_t thread_count() const { return workers_.size(); }

  /// Queues `task` and returns the future of its result. An exception that
  /// the task throws is kept in the future and thrown again by its `get()`.
  template <class Task>
  [[nodiscard]] std::future<std::invoke_result_t<std::decay_t<Task>&>> submit(Task&& task) {
    using Result = std::invoke_result_t<std::decay_t<Task>&>;
    // std::function needs a copyable target, and a packaged task is not one.
    auto packaged = std::make_shared<std::packaged_task<Result()>>(std::forward<Task>(task));
    std::future<Result> result = packaged->get_future();
    enqueue([packaged] { (*packaged)(); });
    return result;
  }

 private:
  void enqueue(std::function<void()> job);
  void work();
  void stop_and_join();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

/// Waits for every task, then throws again the first failure among them, so
/// that no task outlives the storage it writes into.
void wait_for_all(std::vector<std::future<void>>& tasks);

}  // namespace tractus
