/*
 * Runs queued jobs on a fixed set of worker threads, first in, first out. One mutex guards the
 * queue and the stop flag, and the workers sleep on a condition variable until either changes.
 * Stopping lets them empty the queue before they are joined.
 */
#include "tractus/thread_pool.hpp"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "messages.hpp"

namespace tractus {

namespace {

// Too large a request throws, whereas the core count used for 0 is capped silently.
std::size_t checked_thread_count(std::size_t thread_count) {
  if (thread_count > max_thread_count) {
    throw std::invalid_argument(batch::messages::too_many_threads(thread_count, max_thread_count));
  }
  return thread_count > 0 ? thread_count : std::min(all_cores(), max_thread_count);
}

std::thread start_std_thread(std::function<void()> work) { return std::thread(std::move(work)); }

}  // namespace

std::size_t all_cores() {
  const unsigned cores = std::thread::hardware_concurrency();
  return cores > 0 ? cores : 1;
}

// No more workers than tasks, but at least one: 8 threads for 3 tasks give 3, and no tasks give 1.
std::size_t worker_count(std::size_t thread_count, std::size_t task_count) {
  return std::max<std::size_t>(1, std::min(checked_thread_count(thread_count), task_count));
}

ThreadPool::ThreadPool(std::size_t thread_count) : ThreadPool(thread_count, start_std_thread) {}

ThreadPool::ThreadPool(std::size_t thread_count, const ThreadStarter& start_thread) {
  const std::size_t count = checked_thread_count(thread_count);
  workers_.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    // The destructor does not run when a constructor throws, so the threads already started must
    // be joined here.
    try {
      workers_.push_back(start_thread([this] { work(); }));
    } catch (const std::exception& error) {
      // A refused thread means the address space or the thread allowance is
      // used up; workers kept on would leave the work itself no room, so the
      // ones started are stopped and the pool is refused.
      stop_and_join();
      throw std::runtime_error(batch::messages::thread_refused(i, count, error.what()));
    }
  }
}

ThreadPool::~ThreadPool() { stop_and_join(); }

void ThreadPool::stop_and_join() {
  {
    // Set under the lock, or a worker about to sleep could miss the wake-up.
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& worker : workers_) worker.join();
  workers_.clear();
}

void ThreadPool::enqueue(std::function<void()> job) {
  {
    const std::lock_guard lock(mutex_);
    queue_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void ThreadPool::work() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      // Stopping drains the queue first: every submitted task runs.
      if (queue_.empty()) return;
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    // Runs unlocked, so other workers can take jobs meanwhile.
    job();
  }
}

// Waits for every task even after a failure, then rethrows the first one in list order.
void wait_for_all(std::vector<std::future<void>>& tasks) {
  std::exception_ptr failure;
  for (auto& task : tasks) {
    try {
      task.get();
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  if (failure) std::rethrow_exception(failure);
}

}  // namespace tractus
