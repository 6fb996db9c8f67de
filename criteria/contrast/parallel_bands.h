// Work split into bands run on worker threads. A failure inside a band (an exception) is carried back to the
// calling thread and rethrown there once every band has finished; it never ends a worker on its own.
#pragma once

#include <algorithm>
#include <cstdint>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace korvane {

// Splits 0..n-1 into `parts` bands of nearly equal size and runs fn(part, begin, end) on each, the first on the
// calling thread and the others on their own threads (on the calling thread too when no thread can be started).
// The first exception thrown by a band, in band order, is rethrown here once every band has finished.
template <typename Fn>
void ForEachBand(int n, int parts, Fn fn) {
  parts = std::max(1, std::min(parts, n));
  std::vector<std::exception_ptr> failures(static_cast<size_t>(parts));
  auto run = [&](int p) {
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

// The number of worker threads used by the library's criterion.
int DefaultThreadCount();

}  // namespace korvane
