// Work run on worker threads: bands of an index range, or one task beside the calling thread. A failure inside
// a worker (an exception) is carried back to the calling thread and rethrown there; it never ends a worker on
// its own.
#pragma once

#include <algorithm>
#include <cstdint>
#include <exception>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <korvane/base/core_call.h>

namespace korvane {

// Splits 0..n-1 into `parts` bands of nearly equal size and runs fn(part, begin, end) on each, the first on the
// calling thread and the others on their own threads (on the calling thread too when no thread can be started).
// Every band runs in the caller's context (failure mode, core call); the first exception thrown by a band (a Failure,
// or std::bad_alloc), in band order, is rethrown here once every band has finished.
template <typename Fn>
void ForEachBand(int n, int parts, Fn fn) {
  parts = std::max(1, std::min(parts, n));
  std::vector<std::exception_ptr> failures(static_cast<size_t>(parts));
  const CallContext context = CurrentCallContext();
  auto run = [&](int p) {
    const ScopedCallContext callers(context);
    try {
      fn(p, static_cast<int>(static_cast<int64_t>(n) * p / parts),
         static_cast<int>(static_cast<int64_t>(n) * (p + 1) / parts));
    } catch (...) {
      failures[static_cast<size_t>(p)] = std::current_exception();
    }
  };
  std::vector<std::thread> workers;
  std::vector<int> inlineParts;
  for (int p = 1; p < parts; ++p) {
    try {
      workers.emplace_back(run, p);
    } catch (const std::system_error&) {
      inlineParts.push_back(p);
    }
  }
  run(0);
  for (int p : inlineParts) run(p);
  for (std::thread& t : workers) t.join();
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
}

// Worker count for a W x H image: small images are not worth a thread; never more bands than columns.
inline int UsefulThreads(int W, int H, int threads) {
  const int64_t pixels = static_cast<int64_t>(W) * H;
  if (pixels < (1 << 16)) return 1;
  return std::max(1, std::min(threads, W));
}

// Runs a task on its own thread (on the calling thread when no thread can be started) and joins it however the
// owner's scope ends. Join rethrows what the task threw.
class BackgroundTask {
 public:
  template <typename Fn>
  explicit BackgroundTask(Fn fn) {
    auto guarded = [this, fn, context = CurrentCallContext()] {
      const ScopedCallContext callers(context);
      try {
        fn();
      } catch (...) {
        failure_ = std::current_exception();
      }
    };
    try {
      thread_ = std::thread(guarded);
    } catch (const std::system_error&) {
      guarded();
    }
  }
  ~BackgroundTask() {
    if (thread_.joinable()) thread_.join();
  }
  BackgroundTask(const BackgroundTask&) = delete;
  BackgroundTask& operator=(const BackgroundTask&) = delete;
  void Join() {
    if (thread_.joinable()) thread_.join();
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
  }

 private:
  std::thread thread_;
  std::exception_ptr failure_;
};

// The number of worker threads used by the library's criterion.
int DefaultThreadCount();

}  // namespace korvane
