// Copies of many recordings at once, one recording per worker.
#include <atomic>
#include <exception>
#include <functional>
#include <future>

#include "tractus/batch.hpp"
#include "tractus/copy.hpp"
#include "tractus/thread_pool.hpp"

namespace tractus::copy {

namespace {

// Thrown inside a copy that the batch stops; never leaves the batch.
struct CopyStopped {};

}  // namespace

std::vector<BatchCopy> copy_batch(std::span<const BatchRecording> recordings,
                                  const std::vector<std::filesystem::path>& data_folders,
                                  const CopySettings& settings, std::size_t threads,
                                  const BatchWaitCallback& while_waiting) {
  std::vector<BatchCopy> copies(recordings.size());
  if (recordings.empty()) return copies;
  // The workers share the cores among the recordings; a lone recording
  // keeps the threads of its settings for its size fit.
  CopySettings each = settings;
  if (recordings.size() > 1) each.threads = 1;
  std::atomic<bool> stop{false};
  std::atomic<std::size_t> done{0};
  const CopyProgressCallback stop_when_asked = [&stop](const CopyProgress&) {
    if (stop) throw CopyStopped{};
  };
  // The size fit and a track's first frame report no progress while they
  // search; a stop is noticed before each of their analyses, so that a
  // batch ends soon after it is asked to.
  const auto stop_in_fit = [&stop](const std::function<void()>& theirs) {
    return [&stop, theirs] {
      if (theirs) theirs();
      if (stop) throw CopyStopped{};
    };
  };
  each.size_fit.interruption_check = stop_in_fit(settings.size_fit.interruption_check);
  each.fit.first_frame.interruption_check =
      stop_in_fit(settings.fit.first_frame.interruption_check);
  std::vector<std::future<void>> tasks;
  tasks.reserve(recordings.size());
  {
    ThreadPool pool(worker_count(threads, recordings.size()));
    for (std::size_t i = 0; i < recordings.size(); ++i) {
      tasks.push_back(pool.submit([&, i] {
        if (stop) return;
        try {
          copies[i].copy = copy_recording(recordings[i].samples, recordings[i].rate_hz,
                                          data_folders, each, stop_when_asked);
        } catch (const recording::RecordingError& refused) {
          copies[i].refusal = refused.what();
        } catch (const CopyError& refused) {
          copies[i].refusal = refused.what();
        } catch (...) {
          stop = true;
          throw;
        }
        ++done;
      }));
    }
    // Every task is waited for before the storage it writes into goes; the
    // first failure (or what the caller threw) is kept and thrown after.
    std::exception_ptr failure;
    for (auto& task : tasks) {
      while (while_waiting && !failure &&
             task.wait_for(batch::wait_poll_interval) == std::future_status::timeout) {
        try {
          while_waiting(done, recordings.size());
        } catch (...) {
          failure = std::current_exception();
          stop = true;
        }
      }
      try {
        task.get();
      } catch (const CopyStopped&) {
        // Stopped because of a failure already kept.
      } catch (...) {
        if (!failure) failure = std::current_exception();
        stop = true;
      }
    }
    if (failure) std::rethrow_exception(failure);
  }
  if (while_waiting) while_waiting(done, recordings.size());
  return copies;
}

}  // namespace tractus::copy
