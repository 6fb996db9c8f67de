// The default thread count (machine, KORVANE_THREADS, library option), the bound on what a caller may ask, and
// the bands of ForEachBand: each band once, never more threads at once than the machine runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/thread_scope.h"
#include <korvane/base/parallel_bands.h>
#include <korvane/base/thread_count.h>

namespace {

// Sets KORVANE_THREADS (or removes it for nullptr) for the lifetime of the object.
class ScopedEnvironment {
 public:
  explicit ScopedEnvironment(const char* value) {
    const char* old = std::getenv("KORVANE_THREADS");
    if (old != nullptr) saved_ = old, hadValue_ = true;
    if (value == nullptr) {
      unsetenv("KORVANE_THREADS");
    } else {
      setenv("KORVANE_THREADS", value, 1);
    }
  }
  ~ScopedEnvironment() {
    if (hadValue_) {
      setenv("KORVANE_THREADS", saved_.c_str(), 1);
    } else {
      unsetenv("KORVANE_THREADS");
    }
  }

 private:
  std::string saved_;
  bool hadValue_ = false;
};

TEST(ThreadCount, DefaultComesFromTheMachineTheEnvironmentAndTheOption) {
  const int machine = korvane::MachineThreads();
  EXPECT_GE(machine, 1);
  {
    const ScopedEnvironment none(nullptr);
    EXPECT_EQ(korvane::DefaultThreadCount(), std::min(machine, korvane::kThreadLimit));
  }
  struct Case {
    const char* environment;
    int expected;  // 0: the machine's count
  };
  const Case cases[] = {{"3", 3},
                        {"1", 1},
                        {"1000000000", korvane::kThreadLimit},
                        {"99999999999999999999999", korvane::kThreadLimit},
                        {"0", 0},
                        {"-4", 0},
                        {"two", 0},
                        {"3 ", 0},
                        {"", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.environment);
    const ScopedEnvironment environment(c.environment);
    EXPECT_EQ(korvane::DefaultThreadCount(), c.expected > 0 ? c.expected : std::min(machine, korvane::kThreadLimit));
    {
      const korvane_test::ScopedThreadCount option(5);
      EXPECT_EQ(korvane::DefaultThreadCount(), 5);  // the option overrides the environment
      EXPECT_EQ(korvane::ResolveThreadCount(0), 5);
      EXPECT_EQ(korvane::ResolveThreadCount(2), 2);  // and a call's own count overrides the option
    }
  }
  const korvane_test::ScopedThreadCount huge(1 << 30);
  EXPECT_EQ(korvane::DefaultThreadCount(), korvane::kThreadLimit);
}

TEST(ThreadCount, AScopeSetsTheCallingThreadsDefaultOnly) {
  const korvane_test::ScopedThreadCount option(5);
  {
    const korvane::ScopedThreadCount outer(3);
    EXPECT_EQ(korvane::DefaultThreadCount(), 3);
    {
      const korvane::ScopedThreadCount inner(1 << 30);
      EXPECT_EQ(korvane::DefaultThreadCount(), korvane::kThreadLimit);
      const korvane::ScopedThreadCount unchanged(0);
      EXPECT_EQ(korvane::DefaultThreadCount(), korvane::kThreadLimit);
    }
    EXPECT_EQ(korvane::DefaultThreadCount(), 3);
    int other = 0;
    std::thread([&other] { other = korvane::DefaultThreadCount(); }).join();
    EXPECT_EQ(other, 5);
  }
  EXPECT_EQ(korvane::DefaultThreadCount(), 5);
}

TEST(ThreadCount, RequestsAreBounded) {
  for (const int requested : {1, 7, korvane::kThreadLimit, korvane::kThreadLimit + 1, 1000000000}) {
    EXPECT_EQ(korvane::ResolveThreadCount(requested), std::min(requested, korvane::kThreadLimit)) << requested;
  }
}

// Every index of the range is covered by exactly one band, whatever the count asked, and a count of a billion
// runs on no more threads than the machine has for the process.
TEST(ForEachBand, CoversTheRangeOnceOnBoundedThreads) {
  for (const int n : {1, 5, 64, 1000}) {
    for (const int parts : {1, 2, 3, 7, 1000000000}) {
      std::vector<std::atomic<int>> seen(static_cast<size_t>(n));
      std::mutex lock;
      std::set<std::thread::id> threads;
      std::atomic<int> bands{0};
      korvane::ForEachBand(n, parts, [&](int, int begin, int end) {
        ++bands;
        for (int i = begin; i < end; ++i) ++seen[static_cast<size_t>(i)];
        const std::lock_guard<std::mutex> guard(lock);
        threads.insert(std::this_thread::get_id());
      });
      for (int i = 0; i < n; ++i) ASSERT_EQ(seen[static_cast<size_t>(i)], 1) << n << " " << parts << " " << i;
      EXPECT_EQ(bands, std::min({n, parts, korvane::kThreadLimit}));
      EXPECT_LE(static_cast<int>(threads.size()), korvane::MachineThreads());
    }
  }
}

}  // namespace
