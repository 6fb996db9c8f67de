// Sets the library's default thread count for the lifetime of the object, then returns to the environment and
// the machine.
#pragma once

#include <korvane/base/thread_count.h>

namespace korvane_test {

class ScopedThreadCount {
 public:
  explicit ScopedThreadCount(int count) { korvane::SetDefaultThreadCount(count); }
  ~ScopedThreadCount() { korvane::SetDefaultThreadCount(0); }
  ScopedThreadCount(const ScopedThreadCount&) = delete;
  ScopedThreadCount& operator=(const ScopedThreadCount&) = delete;
};

// The thread counts every parallel operation is checked with.
constexpr int kCheckedThreadCounts[] = {1, 2, 3, 7};

}  // namespace korvane_test
