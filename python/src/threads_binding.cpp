// The library's thread count from Python: the process-wide default and the machine's count.
#include <string>

#include "binding_support.h"
#include "bindings.h"
#include <korvane/base/thread_count.h>

namespace korvane::python {

// Registers set_threads, default_threads and machine_threads, and stores kThreadLimit in the
// module attribute _thread_limit.
void BindThreads(py::module_& m) {
  // The count is read through ThreadCountArgument, with "count" as the name used in error
  // messages; the function returns None.
  m.def(
      "set_threads", [](py::handle count) { SetDefaultThreadCount(ThreadCountArgument(count, "count")); },
      py::arg("count"),
      R"doc(Sets the library's default thread count for the whole process (C++: korvane::SetDefaultThreadCount).

count: 0 returns to KORVANE_THREADS when it holds a positive integer, else to the machine's processors; counts above
the library's limit are taken as the limit. Every count gives the same results to the last bit.)doc");
  m.def("default_threads", &DefaultThreadCount,
        "The thread count that operations called with threads=0 use (C++: korvane::DefaultThreadCount).");
  m.attr("_thread_limit") = kThreadLimit;
  m.def("machine_threads", &MachineThreads,
        "The processors this process may run on (C++: korvane::MachineThreads); no operation runs more threads.");
}

}  // namespace korvane::python
