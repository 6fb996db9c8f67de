/*
 * Each thread keeps its own core flag and call name, which ScopedCallContext swaps in and then
 * restores.
 */
#include <korvane/base/core_call.h>

namespace korvane {
namespace {

thread_local bool t_core = false;
thread_local const char* t_call = nullptr;

}  // namespace

CallContext CurrentCallContext() noexcept { return CallContext{CurrentFailureMode(), t_core, t_call}; }

bool InCoreCall() noexcept { return t_core; }

const char* CurrentCallName() noexcept { return t_call; }

// The previous values are saved before being overwritten, so nested frames unwind correctly.
ScopedCallContext::ScopedCallContext(CallContext context) noexcept
    : mode_(context.mode), previousCore_(t_core), previousCall_(t_call) {
  t_core = context.core;
  t_call = context.call;
}

ScopedCallContext::~ScopedCallContext() {
  t_core = previousCore_;
  t_call = previousCall_;
}

}  // namespace korvane
