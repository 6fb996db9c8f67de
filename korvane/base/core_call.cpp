#include <string>

#include <korvane/base/core_call.h>
#include <korvane/base/core_entry.h>

namespace korvane {
namespace {

thread_local bool t_core = false;
thread_local const char* t_call = nullptr;

}  // namespace

CallContext CurrentCallContext() noexcept { return CallContext{CurrentFailureMode(), t_core, t_call}; }

bool InCoreCall() noexcept { return t_core; }

const char* CurrentCallName() noexcept { return t_call; }

ScopedCallContext::ScopedCallContext(CallContext context) noexcept
    : mode_(context.mode), previousCore_(t_core), previousCall_(t_call) {
  t_core = context.core;
  t_call = context.call;
}

ScopedCallContext::~ScopedCallContext() {
  t_core = previousCore_;
  t_call = previousCall_;
}

void FailOutOfMemory(const char* call) {
  Fail(FailureKind::Memory, FailureStream::Err, std::string(call) + ": not enough memory\n");
}

namespace {

std::string SizeOf(int width, int height) {
  return " (" + std::to_string(width) + " x " + std::to_string(height) + ")";
}

[[noreturn]] void RefuseArray(const char* call, const char* name, const std::string& what) {
  Fail(FailureKind::Argument, FailureStream::Err, std::string(call) + ": " + name + " " + what + "\n");
}

}  // namespace

void RequireData(const char* call, const char* name, const void* data, int width, int height) {
  if (data == nullptr && width > 0 && height > 0)
    RefuseArray(call, name, "has no data for its pixels" + SizeOf(width, height));
}

void RequireReadable(const char* call, const char* name, const void* data, int width, int height) {
  if (width < 0 || height < 0) RefuseArray(call, name, "has a negative size" + SizeOf(width, height));
  RequireData(call, name, data, width, height);
}

}  // namespace korvane
