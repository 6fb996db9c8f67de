// How many threads the library's parallel operations use.
//
// The default comes from the machine: the processors this process may run on. The environment variable
// KORVANE_THREADS (a positive decimal integer) overrides it, and SetDefaultThreadCount overrides both. A count
// given to one call (0 meaning the default) overrides everything for that call. Every count gives the same
// results to the last bit: a count decides how the work is cut, never the order of the sums.
#pragma once

namespace korvane {

// No operation cuts its work into more parts than this, whatever is asked (a larger count is taken as this one),
// and no operation runs more threads at once than the machine has processors for the process.
constexpr int kThreadLimit = 64;

// The processors this process may run on (its CPU affinity, else the hardware's threads), at least 1.
int MachineThreads();

// The library's default count: the count of the innermost ScopedThreadCount of the calling thread when there is
// one, otherwise the value set by SetDefaultThreadCount when there is one, otherwise
// KORVANE_THREADS when it holds a positive integer (values that are not are ignored), otherwise MachineThreads();
// at most kThreadLimit.
int DefaultThreadCount();

// Sets the library's default count for every thread of the process; 0 (or less) returns to the environment and
// the machine. Values above kThreadLimit are taken as kThreadLimit.
void SetDefaultThreadCount(int count);

// The count a call works with when its caller asks for `requested`: the default for 0 or less, otherwise
// `requested` bounded by kThreadLimit.
int ResolveThreadCount(int requested);

// Makes `count` the default count of the calling thread for the lifetime of the object (0 or less: no change),
// for operations whose signature has no count of its own. Scopes nest; each restores the previous count.
class ScopedThreadCount {
 public:
  explicit ScopedThreadCount(int count) noexcept;
  ~ScopedThreadCount();
  ScopedThreadCount(const ScopedThreadCount&) = delete;
  ScopedThreadCount& operator=(const ScopedThreadCount&) = delete;

 private:
  int previous_;
};

}  // namespace korvane
