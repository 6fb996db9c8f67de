// The library's one failure channel.
//
// Every refusal of the library (a bad argument, an unreadable file, an allocation that cannot be made) calls Fail.
// A function of the core (English names in namespace korvane, views in, reports out) always throws
// korvane::Failure, from any thread, whatever the caller did: it opens a CoreCall (base/core_call.h), under which every
// refusal is thrown. The original surface (the classes, members and free functions with their original names) keeps its
// own default: called outside any CoreCall, Fail writes the refusal's text on its stream and ends the process with its
// status through korvane::EndProcess, as a command-line program expects; a caller of the surface that must survive
// refusals switches its thread to FailureMode::Throw with a ScopedFailureMode and gets the Failure instead.
//
// A refusal has two faces. The original surface's text (Failure::text(): the exact bytes it prints, in the original's
// French) never changes. Inside a core call, what() is English and names the call that refused: the refusal gives
// its English description beside the original text (English{...}), and the channel puts the name of the outermost
// core call in front of it ("Contrast: window must be at least 1 (got 0)"). A refusal that the core alone makes
// (no original text) is written with Refuse.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace korvane {

// The stream a failure's text goes to when it ends the process.
enum class FailureStream { Out, Err };

// What was refused: lets a caller choose its own error type (a binding maps these to ValueError, MemoryError and
// OSError).
enum class FailureKind { Argument, Memory, File };

// The English description of a refusal for the core's callers: what was wrong, with the values involved, and where
// it helps what would be accepted; without the call's name, which the channel adds ("window must be at least 1 (got
// 0)"). Passed beside the original surface's text.
struct English {
  explicit English(std::string description) : text(std::move(description)) {}
  std::string text;
};

// What Fail does on the calling thread.
enum class FailureMode { EndProcess, Throw };

// A refusal raised in FailureMode::Throw.
class Failure : public std::runtime_error {
 public:
  // `text`: the exact bytes that would have been printed (line ends included); `message`: the one-line description
  // returned by what().
  Failure(FailureKind kind, FailureStream stream, std::string text, int status, const std::string& message);

  FailureKind kind() const noexcept { return kind_; }
  FailureStream stream() const noexcept { return stream_; }
  int status() const noexcept { return status_; }
  const std::string& text() const noexcept { return text_; }

 private:
  FailureKind kind_;
  FailureStream stream_;
  std::string text_;
  int status_;
};

// The calling thread's mode: FailureMode::EndProcess unless a ScopedFailureMode says otherwise.
FailureMode CurrentFailureMode() noexcept;

// Sets the calling thread's failure mode for the lifetime of the object, then restores the previous one. Worker
// threads that act for a caller take the caller's mode (CurrentFailureMode() read on the caller's thread) and hand
// any Failure back to it (std::exception_ptr): a Failure that leaves a thread's function ends the program.
class ScopedFailureMode {
 public:
  explicit ScopedFailureMode(FailureMode mode) noexcept;
  ~ScopedFailureMode();
  ScopedFailureMode(const ScopedFailureMode&) = delete;
  ScopedFailureMode& operator=(const ScopedFailureMode&) = delete;

 private:
  FailureMode previous_;
};

// Refuses: in FailureMode::EndProcess writes `text` exactly as given on `stream` and ends the process with
// `status`; in FailureMode::Throw throws Failure(kind, stream, text, status, text without its trailing line ends).
[[noreturn]] void Fail(FailureKind kind, FailureStream stream, const std::string& text, int status = 1);

// Like Fail, with the core's English description: inside a core call (core_call.h) the thrown Failure's what() is
// "<call>: <english>" (the outermost named core call; `english` alone when none is named), its text() still `text`.
// Outside a core call, exactly as Fail.
[[noreturn]] void Fail(FailureKind kind, FailureStream stream, const std::string& text, const English& english,
                       int status = 1);

// A refusal of the core alone (no original text): what() is "<call>: <english>" as above; the text is that line on
// standard error (written, with status 1, if a routine of the surface ever reaches it outside a core call).
[[noreturn]] void Refuse(FailureKind kind, const std::string& english);

// The message a core call's refusal carries: "<call>: <english>", or `english` alone outside a named core call.
std::string CoreMessage(const std::string& english);

// Like Fail, with `message` as the thrown Failure's what() (for texts that wrap the message in other lines).
[[noreturn]] void FailDescribed(FailureKind kind, FailureStream stream, const std::string& text,
                                const std::string& message, int status = 1);
// The same with the core's English description (inside a core call, what() is CoreMessage(english)).
[[noreturn]] void FailDescribed(FailureKind kind, FailureStream stream, const std::string& text,
                                const std::string& message, const English& english, int status = 1);

// Refuses without any text: ends the process with `status` and no message, or throws a Failure whose what() is
// `message` (so that a caller learns what was refused).
[[noreturn]] void FailSilently(FailureKind kind, const std::string& message, int status = 1);
// The same with the core's English description (inside a core call, what() is CoreMessage(english)).
[[noreturn]] void FailSilently(FailureKind kind, const std::string& message, const English& english, int status = 1);

// Like Fail, but when the refusal ends the process it first waits for one character on standard input (a refusal
// that the user must acknowledge at the console). A throwing caller is never made to wait.
[[noreturn]] void FailAfterKeypress(FailureKind kind, FailureStream stream, const std::string& text, int status = 1);
// The same with the core's English description (inside a core call, what() is CoreMessage(english)).
[[noreturn]] void FailAfterKeypress(FailureKind kind, FailureStream stream, const std::string& text,
                                    const English& english, int status = 1);

}  // namespace korvane
