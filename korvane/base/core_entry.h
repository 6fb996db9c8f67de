// The frame of every public function of the core: its body runs inside a CoreCall, memory it cannot obtain is a
// refusal like any other, and the arrays it is given are checked before they are read.
#pragma once

#include <new>
#include <stdexcept>

#include <korvane/base/core_call.h>
#include <korvane/base/image_view.h>

namespace korvane {

// Refuses, as a memory failure (FailureKind::Memory): "<call>: not enough memory".
[[noreturn]] void FailOutOfMemory(const char* call);

// Runs `body` as the core function `call`: a CoreCall is open for its duration, and memory that cannot be obtained
// (std::bad_alloc, or std::length_error for a table larger than can be held) is refused with FailOutOfMemory, so
// that nothing but korvane::Failure leaves the core. Every public function of the core runs its body so.
template <typename Body>
auto RunCoreCall(const char* call, Body&& body) -> decltype(body()) {
  const CoreCall frame(call);
  try {
    return body();
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  FailOutOfMemory(call);
}

// Refuses (FailureKind::Argument) an array without data for a positive number of pixels:
// "<call>: <name> has no data for its pixels (5 x 4)".
void RequireData(const char* call, const char* name, const void* data, int width, int height);

// Refuses a view that cannot be read: without data (RequireData), or of a negative size:
// "<call>: <name> has a negative size (-1 x 4)".
void RequireReadable(const char* call, const char* name, const void* data, int width, int height);
template <typename T>
void RequireReadable(const char* call, const char* name, ImageView<T> view) {
  RequireReadable(call, name, view.data, view.width, view.height);
}

}  // namespace korvane
