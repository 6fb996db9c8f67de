// Work run on worker threads: bands of an index range, or one task beside the calling thread. A failure inside
// a worker (an exception) is carried back to the calling thread and rethrown there; it never ends a worker on
// its own.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <korvane/base/core_call.h>
#include <korvane/base/thread_count.h>

namespace korvane {

// Alignment of state that a band writes as it goes (counters, running totals): one band's state never shares a
// cache line with another's, so threads writing their own bands never contend for a line.
constexpr size_t kBandStateAlignment = 64;

// The number of bands ForEachBand(n, parts, ...) runs: `parts` within 1..min(n, kThreadLimit). Tables kept per
// band are sized with it.
inline int BandCount(int n, int parts) { return std::max(1, std::min({parts, n, kThreadLimit})); }

// Splits 0..n-1 into `parts` bands of nearly equal size (at most kThreadLimit, at most n) and runs
// fn(part, begin, end) once for each. The bands are handed out in order to the calling thread and to as many
// worker threads as the machine has processors for the process (fewer when there are fewer bands; on the calling
// thread alone when no thread can be started), so a large count never starts more threads than the machine runs.
// Every band runs in the caller's context (failure mode, core call); the first exception thrown by a band (a Failure,
// or std::bad_alloc), in band order, is rethrown here once every band has finished.
template <typename Fn>
void ForEachBand(int n, int parts, Fn fn) {
  parts = BandCount(n, parts);
  std::vector<std::exception_ptr> failures(static_cast<size_t>(parts));
  const CallContext context = CurrentCallContext();
  std::atomic<int> next{0};
  auto drain = [&] {
    const ScopedCallContext callers(context);
    for (int p = next++; p < parts; p = next++) {
      try {
        fn(p, static_cast<int>(static_cast<int64_t>(n) * p / parts),
           static_cast<int>(static_cast<int64_t>(n) * (p + 1) / parts));
      } catch (...) {
        failures[static_cast<size_t>(p)] = std::current_exception();
      }
    }
  };
  const int helpers = std::min(parts, MachineThreads()) - 1;
  std::vector<std::thread> workers;
  for (int t = 0; t < helpers; ++t) {
    try {
      workers.emplace_back(drain);
    } catch (const std::system_error&) {
      break;  // the bands left run on the threads already started
    } catch (const std::bad_alloc&) {
      break;
    }
  }
  drain();
  for (std::thread& t : workers) t.join();
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
}

// Worker count for a W x H image: small images are not worth a thread; never more bands than columns.
inline int UsefulThreads(int W, int H, int threads) {
  const int64_t pixels = static_cast<int64_t>(W) * H;
  if (pixels < (1 << 16)) return 1;
  return std::max(1, std::min({threads, W, kThreadLimit}));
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

}  // namespace korvane
