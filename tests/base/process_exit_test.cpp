/*
 * Checks that EndProcess flushes text still pending on standard error and exits with the given
 * status, and that an installed exit handler replaces that exit.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>

#include <korvane/base/process_exit.h>

namespace {

[[noreturn]] void ThrowingExit(int status) { throw std::runtime_error("exit " + std::to_string(status)); }

TEST(EndProcessDeathTest, ExitsWithTheGivenStatusAfterFlushing) {
  EXPECT_EXIT(
      {
        std::fputs("pending", stderr);
        korvane::EndProcess(3);
      },
      testing::ExitedWithCode(3), "^pending$");
}

TEST(EndProcess, InstalledHandlerReplacesTheExit) {
  // SetExitHandler returns the previous handler, which is put back so that later tests end the
  // process normally.
  korvane::ExitHandler previous = korvane::SetExitHandler(&ThrowingExit);
  EXPECT_THROW(korvane::EndProcess(1), std::runtime_error);
  korvane::SetExitHandler(previous);
}

}  // namespace
