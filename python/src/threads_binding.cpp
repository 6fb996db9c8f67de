// The library's thread count from Python: the process-wide default, the machine's count, and one call's own count.
#include <string>

#include "python/src/binding_support.h"
#include "python/src/bindings.h"
#include <korvane/base/thread_count.h>

namespace korvane::python {
namespace {

// Calls `work` (a Python callable) with `threads` as the calling thread's default count; the library's
// operations that it runs on this thread, with the GIL released or not, use it.
py::object WithThreads(py::handle threads, const py::function& work) {
  const ScopedThreadCount scope(ThreadCountArgument(threads));
  return work();
}

}  // namespace

void BindThreads(py::module_& m) {
  m.def(
      "set_threads", [](py::handle count) { SetDefaultThreadCount(ThreadCountArgument(count, "count")); },
      py::arg("count"),
      R"doc(Sets the library's default thread count for the whole process (C++: korvane::SetDefaultThreadCount).

count: 0 returns to KORVANE_THREADS when it holds a positive integer, else to the machine's processors; counts above
the library's limit are taken as the limit. Every count gives the same results to the last bit.)doc");
  m.def("default_threads", &DefaultThreadCount,
        "The thread count that operations called with threads=0 use (C++: korvane::DefaultThreadCount).");
  m.def("machine_threads", &MachineThreads,
        "The processors this process may run on (C++: korvane::MachineThreads); no operation runs more threads.");
  m.def("_with_threads", &WithThreads, py::arg("threads"), py::arg("work"),
        "Calls work() with `threads` as this thread's default count (0: unchanged).");
}

}  // namespace korvane::python
