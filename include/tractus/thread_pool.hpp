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

/// A fixed set of worker threads taking tasks from one queue. Tasks may be
/// submitted from any thread. The destructor runs every task already
/// submitted, then joins the workers.
class ThreadPool {
 public:
  /// `thread_count` workers; 0 means one per core (`all_cores()`).
  explicit ThreadPool(std::size_t thread_count = 0);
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

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace tractus
