// The frame of a call into the core.
//
// Every function of the core (English names in namespace korvane: views in, reports out) opens a CoreCall for its
// duration. Under it, on the calling thread and on the worker threads the call starts:
// - every refusal is thrown as korvane::Failure, whatever failure mode the caller set (none is needed);
// - the console reports that the original surface prints (surface/console.h: ReportOut, ReportErr) go nowhere;
// - InCoreCall() is true, so that a shared routine can refuse where the original surface would wait on standard
//   input;
// - a refusal that gives its English description (failure.h: English, Refuse) throws it after the name of the
//   outermost named core call: "Contrast: window must be at least 1 (got 0)".
// The original surface opens no CoreCall: called on its own it keeps its printed reports and its process end.
#pragma once

#include <korvane/base/failure.h>

namespace korvane {

// What a worker thread takes over from the thread that starts it: the failure mode and whether it acts for a core
// call.
struct CallContext {
  FailureMode mode = FailureMode::EndProcess;
  bool core = false;
  const char* call = nullptr;  // the name of the core call (a string literal), or null
};

// The calling thread's context.
CallContext CurrentCallContext() noexcept;

// True inside a CoreCall (on its thread or on a worker it started).
bool InCoreCall() noexcept;

// The name of the outermost named core call open on this thread (or acted for by this worker), or null.
const char* CurrentCallName() noexcept;

// Sets the calling thread's context for the lifetime of the object (a worker thread taking its caller's), then
// restores the previous one.
class ScopedCallContext {
 public:
  explicit ScopedCallContext(CallContext context) noexcept;
  ~ScopedCallContext();
  ScopedCallContext(const ScopedCallContext&) = delete;
  ScopedCallContext& operator=(const ScopedCallContext&) = delete;

 private:
  ScopedFailureMode mode_;
  bool previousCore_;
  const char* previousCall_;
};

// Opened by every function of the core for its duration, with the function's name as its callers know it
// (`const CoreCall call("Contrast");`): the name that its refusals carry. A call opened inside another keeps the outer
// name (the function the program called); an unnamed CoreCall (a binding's frame around one call) names nothing.
class CoreCall {
 public:
  CoreCall() noexcept : context_(CallContext{FailureMode::Throw, true, CurrentCallName()}) {}
  explicit CoreCall(const char* name) noexcept
      : context_(CallContext{FailureMode::Throw, true, CurrentCallName() != nullptr ? CurrentCallName() : name}) {}

 private:
  ScopedCallContext context_;
};

}  // namespace korvane
