/*
 * Picks the thread count for parallel work by precedence: the calling thread's innermost scope
 * first, then the process-wide setting, then KORVANE_THREADS, then the processors the process may
 * run on. Every result is capped at kThreadLimit.
 */
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <thread>

#include <korvane/base/thread_count.h>

#if defined(__linux__)
#include <sched.h>
#endif

namespace korvane {
namespace {

// 0 means unset. Relaxed ordering is enough because no other data is published through this value.
std::atomic<int> configuredCount{0};
// Per thread, so scopes on one thread never affect another; 0 means no scope is active.
thread_local int scopedCount = 0;

// KORVANE_THREADS as a positive count, 0 when it is absent or not a positive decimal integer.
int EnvironmentCount() {
  const char* text = std::getenv("KORVANE_THREADS");
  if (text == nullptr || *text == '\0') return 0;
  char* end = nullptr;
  errno = 0;
  const long long value = std::strtoll(text, &end, 10);
  if (end == text || *end != '\0') return 0;
  // On overflow strtoll saturates, so "99999999999999999999" yields kThreadLimit and a huge
  // negative number yields 0.
  if (errno == ERANGE) return value > 0 ? kThreadLimit : 0;
  if (value < 1) return 0;
  return static_cast<int>(std::min<long long>(value, kThreadLimit));
}

}  // namespace

int MachineThreads() {
#if defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return count;
  }
#endif
  const unsigned hardware = std::thread::hardware_concurrency();
  // hardware_concurrency may report 0 when unknown; then 1 is used.
  return hardware > 0 ? static_cast<int>(std::min<unsigned>(hardware, kThreadLimit)) : 1;
}

int DefaultThreadCount() {
  if (scopedCount > 0) return scopedCount;
  const int configured = configuredCount.load(std::memory_order_relaxed);
  if (configured > 0) return configured;
  const int environment = EnvironmentCount();
  if (environment > 0) return environment;
  return std::min(MachineThreads(), kThreadLimit);
}

void SetDefaultThreadCount(int count) {
  configuredCount.store(std::clamp(count, 0, kThreadLimit), std::memory_order_relaxed);
}

int ResolveThreadCount(int requested) {
  return requested > 0 ? std::min(requested, kThreadLimit) : DefaultThreadCount();
}

// previous_ is saved even when count is 0 or less, so the destructor restores the same value
// either way.
ScopedThreadCount::ScopedThreadCount(int count) noexcept : previous_(scopedCount) {
  if (count > 0) scopedCount = std::min(count, kThreadLimit);
}

ScopedThreadCount::~ScopedThreadCount() { scopedCount = previous_; }

}  // namespace korvane
