// The exit guard of the tests: how a refusal ends. A process-ending path is checked for its exact output and status
// by a death test (EXPECT_EXIT_WITH_STDOUT, EXPECT_FATAL and the patterns below), in this process with the end
// turned into an exception (RunUntilProcessEnd), or for the built tool by running it (RunTool); the same refusal
// seen by a caller in korvane::FailureMode::Throw is the korvane::Failure that FailureOf returns.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <korvane/base/failure.h>
#include <korvane/base/process_exit.h>

namespace korvane_test {

// Escapes every character that a POSIX extended regular expression treats specially.
std::string EscapeRegex(const std::string& text);

// Exactly `message` and a newline, as an anchored pattern (what the image layer's fatal paths print).
std::string ExactLine(const std::string& message);

// The whole standard output of a process ended by Erreur_Fatale(message), as an anchored pattern.
std::string FatalPattern(const std::string& message);

// Runs `call` with failures thrown (korvane::FailureMode::Throw on this thread) and returns the korvane::Failure it
// raised, or nothing when it returned.
template <typename Call>
std::optional<korvane::Failure> FailureOf(Call&& call) {
  const korvane::ScopedFailureMode scope(korvane::FailureMode::Throw);
  try {
    call();
  } catch (const korvane::Failure& failure) {
    return failure;
  }
  return std::nullopt;
}

// What RunUntilProcessEnd saw: whether the call ended the process, with which status, and standard error.
struct Ending {
  bool ended = false;
  int status = 0;
  std::string err;
};

// The process end replaced by a throw (korvane::SetExitHandler), as in the fuzz builds.
struct ProcessEnded {
  int status;
};
[[noreturn]] void ThrowProcessEnded(int status);

// Runs `call` with the library's process end turned into a ProcessEnded exception, so that what it releases on
// the way out can be checked in this process; restores the previous handler.
template <typename Call>
Ending RunUntilProcessEnd(Call&& call) {
  struct Restore {
    korvane::ExitHandler previous;
    ~Restore() { korvane::SetExitHandler(previous); }
  } restore{korvane::SetExitHandler(&ThrowProcessEnded)};
  testing::internal::CaptureStderr();
  Ending ending;
  try {
    call();
  } catch (const ProcessEnded& end) {
    ending.ended = true;
    ending.status = end.status;
  }
  ending.err = testing::internal::GetCapturedStderr();
  return ending;
}

struct ProcessResult {
  int exitStatus = -1;  // exit status, or 128 + signal number when the process was killed by a signal
  std::string out;      // standard output
  std::string err;      // standard error
};

// Runs `program` with `args` in `workDir` (the current directory when empty), feeding `input` on standard
// input, and returns what it printed and how it ended.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::string& input = "", const std::string& workDir = "");

// Runs the built command-line tool.
ProcessResult RunTool(const std::vector<std::string>& args, const std::string& input = "",
                      const std::string& workDir = "");

// A process that refused: nothing on standard output, exactly `err` on standard error, status 1.
inline void ExpectRefusal(const ProcessResult& r, const std::string& err) {
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, err);
}

}  // namespace korvane_test

// A death test of `statement` with standard output sent to standard error (pending output flushed first, so that
// an anchored pattern proves nothing else was printed): the process must end with `status` and its output match
// `pattern`.
#define EXPECT_EXIT_WITH_STDOUT(statement, status, pattern) \
  EXPECT_EXIT(                                              \
      {                                                     \
        std::fflush(stdout);                                \
        dup2(2, 1);                                         \
        statement;                                          \
      },                                                    \
      testing::ExitedWithCode(status), pattern)

// Expects exactly the three lines of Erreur_Fatale(message) on standard output and exit status 1.
#define EXPECT_FATAL(statement, message) EXPECT_EXIT_WITH_STDOUT(statement, 1, korvane_test::FatalPattern(message))
