#include <korvane/base/core_call.h>

namespace korvane {
namespace {

thread_local bool t_core = false;

}  // namespace

CallContext CurrentCallContext() noexcept { return CallContext{CurrentFailureMode(), t_core}; }

bool InCoreCall() noexcept { return t_core; }

ScopedCallContext::ScopedCallContext(CallContext context) noexcept : mode_(context.mode), previousCore_(t_core) {
  t_core = context.core;
}

ScopedCallContext::~ScopedCallContext() { t_core = previousCore_; }

}  // namespace korvane
