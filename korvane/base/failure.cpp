/*
 * Every refusal comes through here, and the calling thread's mode decides what it does. In Throw
 * mode it throws a korvane::Failure carrying the printed text and a one-line message. Otherwise it
 * writes the text to stdout or stderr and ends the process through EndProcess. Each English-taking
 * overload chooses its message with MessageFor, which prefixes the call name through CoreMessage.
 */
#include <cstdio>
#include <utility>

#include <korvane/base/core_call.h>
#include <korvane/base/failure.h>
#include <korvane/base/process_exit.h>

namespace korvane {
namespace {

// Thread-local, so a ScopedFailureMode changes only its own thread; a thread nobody has set ends
// the process.
thread_local FailureMode t_mode = FailureMode::EndProcess;

// Strips only trailing CR and LF, so "abc\r\n" becomes "abc" while inner line ends stay.
std::string WithoutLineEnds(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

void Write(FailureStream stream, const std::string& text) {
  // Flushed straight away, so the text is out before the process ends.
  std::FILE* const out = stream == FailureStream::Out ? stdout : stderr;
  std::fwrite(text.data(), 1, text.size(), out);
  std::fflush(out);
}

[[noreturn]] void Throw(FailureKind kind, FailureStream stream, const std::string& text, int status,
                        const std::string& message) {
  throw Failure(kind, stream, text, status, message);
}

// What a refusal with an English description throws: the English inside a core call, the original's otherwise.
std::string MessageFor(const std::string& original, const English& english) {
  // Outside a core call, the surface's own text is the message and the English is dropped.
  return InCoreCall() ? CoreMessage(english.text) : original;
}

}  // namespace

std::string CoreMessage(const std::string& english) {
  const char* call = CurrentCallName();
  // With no named call, the English stands alone; with "Contrast" it becomes "Contrast: window
  // must be at least 1 (got 0)".
  return call == nullptr ? english : std::string(call) + ": " + english;
}

Failure::Failure(FailureKind kind, FailureStream stream, std::string text, int status, const std::string& message)
    : std::runtime_error(message), kind_(kind), stream_(stream), text_(std::move(text)), status_(status) {}

FailureMode CurrentFailureMode() noexcept { return t_mode; }

// Keeping the previous mode lets nested scopes unwind back in reverse order.
ScopedFailureMode::ScopedFailureMode(FailureMode mode) noexcept : previous_(t_mode) { t_mode = mode; }

ScopedFailureMode::~ScopedFailureMode() { t_mode = previous_; }

void Fail(FailureKind kind, FailureStream stream, const std::string& text, int status) {
  // The mode is tested before writing, so a throwing caller never has anything printed.
  if (t_mode == FailureMode::Throw) Throw(kind, stream, text, status, WithoutLineEnds(text));
  Write(stream, text);
  EndProcess(status);
}

void Fail(FailureKind kind, FailureStream stream, const std::string& text, const English& english, int status) {
  if (t_mode == FailureMode::Throw) Throw(kind, stream, text, status, MessageFor(WithoutLineEnds(text), english));
  Write(stream, text);
  EndProcess(status);
}

void Refuse(FailureKind kind, const std::string& english) {
  const std::string message = CoreMessage(english);
  // The newline belongs to the printed text only; Fail strips it again for what().
  Fail(kind, FailureStream::Err, message + "\n");
}

void FailDescribed(FailureKind kind, FailureStream stream, const std::string& text, const std::string& message,
                   const English& english, int status) {
  FailDescribed(kind, stream, text, MessageFor(message, english), status);
}

void FailDescribed(FailureKind kind, FailureStream stream, const std::string& text, const std::string& message,
                   int status) {
  if (t_mode == FailureMode::Throw) Throw(kind, stream, text, status, message);
  Write(stream, text);
  EndProcess(status);
}

void FailSilently(FailureKind kind, const std::string& message, int status) {
  // The thrown Failure's text is empty, matching the nothing this refusal prints.
  if (t_mode == FailureMode::Throw) Throw(kind, FailureStream::Err, std::string(), status, message);
  EndProcess(status);
}

void FailSilently(FailureKind kind, const std::string& message, const English& english, int status) {
  FailSilently(kind, MessageFor(message, english), status);
}

void FailAfterKeypress(FailureKind kind, FailureStream stream, const std::string& text, const English& english,
                       int status) {
  // It throws here with the English message, since the plain overload would throw without it.
  if (t_mode == FailureMode::Throw) Throw(kind, stream, text, status, MessageFor(WithoutLineEnds(text), english));
  FailAfterKeypress(kind, stream, text, status);
}

void FailAfterKeypress(FailureKind kind, FailureStream stream, const std::string& text, int status) {
  if (t_mode == FailureMode::Throw) Throw(kind, stream, text, status, WithoutLineEnds(text));
  Write(stream, text);
  // Blocks until one character or end of input arrives, then ends the process.
  std::getchar();
  EndProcess(status);
}

}  // namespace korvane
