#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <thread>

#include "support/exit_guard.h"
#include <korvane/base/failure.h>

namespace {

using korvane::Failure;
using korvane::FailureKind;
using korvane::FailureMode;
using korvane::FailureStream;
using korvane::ScopedFailureMode;

TEST(FailureDeathTest, DefaultModeWritesTheTextOnItsStreamAndExits) {
  EXPECT_EXIT(korvane::Fail(FailureKind::File, FailureStream::Err, "ReadBmp: Fichier non bmp...\n"),
              testing::ExitedWithCode(1), "^ReadBmp: Fichier non bmp\\.\\.\\.\n$");
  EXPECT_EXIT(korvane::Fail(FailureKind::Argument, FailureStream::Err, "x", 3), testing::ExitedWithCode(3), "^x$");
  // Standard output text: the death test only sees standard error, so send one to the other.
  EXPECT_EXIT_WITH_STDOUT(korvane::Fail(FailureKind::Memory, FailureStream::Out, "on stdout\n"), 1, "^on stdout\n$");
  EXPECT_EXIT(korvane::FailSilently(FailureKind::Argument, "not printed"), testing::ExitedWithCode(1), "^$");
}

struct ThrowCase {
  const char* name;
  void (*fail)();
  FailureKind kind;
  FailureStream stream;
  const char* text;
  const char* what;
  int status;
};

const ThrowCase kThrowCases[] = {
    {"Fail", [] { korvane::Fail(FailureKind::File, FailureStream::Err, "ReadBmp: Fichier tronque...\n"); },
     FailureKind::File, FailureStream::Err, "ReadBmp: Fichier tronque...\n", "ReadBmp: Fichier tronque...", 1},
    {"FailWithStatus", [] { korvane::Fail(FailureKind::Argument, FailureStream::Out, "two\nlines\n", 4); },
     FailureKind::Argument, FailureStream::Out, "two\nlines\n", "two\nlines", 4},
    {"FailDescribed", [] { korvane::FailDescribed(FailureKind::Memory, FailureStream::Out, "a\nb\nc\n", "b"); },
     FailureKind::Memory, FailureStream::Out, "a\nb\nc\n", "b", 1},
    {"FailSilently", [] { korvane::FailSilently(FailureKind::Argument, "bloc"); }, FailureKind::Argument,
     FailureStream::Err, "", "bloc", 1},
    // A throwing caller is never made to wait for a key.
    {"FailAfterKeypress", [] { korvane::FailAfterKeypress(FailureKind::Argument, FailureStream::Out, "erreur"); },
     FailureKind::Argument, FailureStream::Out, "erreur", "erreur", 1},
};

TEST(Failure, ThrowModeCarriesTextStreamStatusAndKind) {
  for (const ThrowCase& c : kThrowCases) {
    const auto failure = korvane_test::FailureOf([&] { c.fail(); });
    ASSERT_TRUE(failure.has_value()) << c.name << " returned";
    EXPECT_EQ(failure->kind(), c.kind) << c.name;
    EXPECT_EQ(failure->stream(), c.stream) << c.name;
    EXPECT_EQ(failure->text(), c.text) << c.name;
    EXPECT_STREQ(failure->what(), c.what) << c.name;
    EXPECT_EQ(failure->status(), c.status) << c.name;
  }
}

TEST(Failure, ModeIsScopedAndPerThread) {
  EXPECT_EQ(korvane::CurrentFailureMode(), FailureMode::EndProcess);
  {
    const ScopedFailureMode outer(FailureMode::Throw);
    {
      const ScopedFailureMode inner(FailureMode::EndProcess);
      EXPECT_EQ(korvane::CurrentFailureMode(), FailureMode::EndProcess);
    }
    EXPECT_EQ(korvane::CurrentFailureMode(), FailureMode::Throw);
    FailureMode other = FailureMode::Throw;
    std::thread([&other] { other = korvane::CurrentFailureMode(); }).join();
    EXPECT_EQ(other, FailureMode::EndProcess);
  }
  EXPECT_EQ(korvane::CurrentFailureMode(), FailureMode::EndProcess);
}

}  // namespace
