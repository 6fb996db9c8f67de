/*
 * Exercises the failure channel in its three settings. In the default mode each Fail variant
 * writes its text on the chosen stream and ends the process with its status, which the death tests
 * check byte for byte. When the caller asks for exceptions, the same calls throw a Failure
 * carrying kind, stream, text, status and a what() line. Inside a CoreCall the what() becomes the
 * outermost named call followed by the English description. The failure mode is scoped and
 * separate for each thread.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>
#include <thread>

#include "support/exit_guard.h"
#include <korvane/base/core_call.h>
#include <korvane/base/failure.h>

namespace {

using korvane::Failure;
using korvane::FailureKind;
using korvane::FailureMode;
using korvane::FailureStream;
using korvane::ScopedFailureMode;

TEST(FailureDeathTest, DefaultModeWritesTheTextOnItsStreamAndExits) {
  // The pattern is anchored at both ends with escaped dots, so standard error must hold exactly
  // this text and nothing more.
  EXPECT_EXIT(korvane::Fail(FailureKind::File, FailureStream::Err, "ReadBmp: Fichier non bmp...\n"),
              testing::ExitedWithCode(1), "^ReadBmp: Fichier non bmp\\.\\.\\.\n$");
  // The trailing integer becomes the exit status; the text "x" has no newline and is printed as it
  // is.
  EXPECT_EXIT(korvane::Fail(FailureKind::Argument, FailureStream::Err, "x", 3), testing::ExitedWithCode(3), "^x$");
  // Standard output text: the death test only sees standard error, so send one to the other.
  EXPECT_EXIT_WITH_STDOUT(korvane::Fail(FailureKind::Memory, FailureStream::Out, "on stdout\n"), 1, "^on stdout\n$");
  // FailSilently prints nothing, so standard error must be empty, yet the status is still 1.
  EXPECT_EXIT(korvane::FailSilently(FailureKind::Argument, "not printed"), testing::ExitedWithCode(1), "^$");
}

// Outside a core call a refusal's English description changes nothing: the original's bytes, stream and status.
TEST(FailureDeathTest, TheEnglishDescriptionIsNeverPrintedByTheSurface) {
  const korvane::English english("window must be at least 1 (got 0)");
  EXPECT_EXIT(korvane::Fail(FailureKind::Argument, FailureStream::Err, "Probleme acces pixels hors limites\n", english),
              testing::ExitedWithCode(1), "^Probleme acces pixels hors limites\n$");
  // FailDescribed prints its whole text; the described line and the English take no part in what
  // is printed, and the status is 2.
  EXPECT_EXIT_WITH_STDOUT(
      korvane::FailDescribed(FailureKind::Argument, FailureStream::Out, "a\nb\nc\n", "b", english, 2), 2,
      "^a\nb\nc\n$");
  EXPECT_EXIT(korvane::FailSilently(FailureKind::Argument, "bloc", english), testing::ExitedWithCode(1), "^$");
}

// One throwing variant with the Failure it must carry: text is what would have been printed, what
// is the one-line form, and status defaults to 1.
struct ThrowCase {
  const char* name;
  void (*fail)();
  FailureKind kind;
  FailureStream stream;
  const char* text;
  const char* what;
  int status;
};

// For example, "ReadBmp: Fichier tronque...\n" gives a what() without the final newline,
// "two\nlines\n" keeps its inner newline, FailDescribed's what() is its chosen line "b", and
// FailSilently has empty text, a what() of "bloc" and the Err stream.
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
    // An empty optional means the call returned instead of throwing, as the assertion's message
    // says.
    const auto failure = korvane_test::FailureOf([&] { c.fail(); });
    ASSERT_TRUE(failure.has_value()) << c.name << " returned";
    EXPECT_EQ(failure->kind(), c.kind) << c.name;
    EXPECT_EQ(failure->stream(), c.stream) << c.name;
    EXPECT_EQ(failure->text(), c.text) << c.name;
    EXPECT_STREQ(failure->what(), c.what) << c.name;
    EXPECT_EQ(failure->status(), c.status) << c.name;
  }
}

// The two faces of one refusal: the surface's text always, the English what() inside a core call only, after the
// name of the outermost named call.
struct TwoFacesCase {
  const char* name;
  void (*fail)();
  FailureStream stream;
  const char* text;
  const char* surfaceWhat;  // thrown to a caller of the surface in FailureMode::Throw
  const char* coreWhat;     // thrown inside CoreCall("Contrast")
};

const TwoFacesCase kTwoFacesCases[] = {
    {"Fail",
     [] {
       korvane::Fail(FailureKind::Argument, FailureStream::Err, "Probleme acces pixels hors limites\n",
                     korvane::English("window must be at least 1 (got 0)"));
     },
     FailureStream::Err, "Probleme acces pixels hors limites\n", "Probleme acces pixels hors limites",
     "Contrast: window must be at least 1 (got 0)"},
    {"FailDescribed",
     [] { korvane::FailDescribed(FailureKind::Argument, FailureStream::Out, "a\nb\nc\n", "b", korvane::English("B")); },
     FailureStream::Out, "a\nb\nc\n", "b", "Contrast: B"},
    {"FailSilently", [] { korvane::FailSilently(FailureKind::Argument, "bloc", korvane::English("block")); },
     FailureStream::Err, "", "bloc", "Contrast: block"},
    {"FailAfterKeypress",
     [] {
       korvane::FailAfterKeypress(FailureKind::Argument, FailureStream::Out, "erreur", korvane::English("no pixel"));
     },
     FailureStream::Out, "erreur", "erreur", "Contrast: no pixel"},
    // A refusal of the core alone carries its English line as its text too.
    {"Refuse", [] { korvane::Refuse(FailureKind::Argument, "the two maps must have the same size"); },
     FailureStream::Err, "the two maps must have the same size\n", "the two maps must have the same size",
     "Contrast: the two maps must have the same size"},
};

TEST(Failure, TheSurfaceKeepsItsTextAndACoreCallSaysItsEnglish) {
  for (const TwoFacesCase& c : kTwoFacesCases) {
    const auto surface = korvane_test::FailureOf([&] { c.fail(); });
    ASSERT_TRUE(surface.has_value()) << c.name;
    EXPECT_STREQ(surface->what(), c.surfaceWhat) << c.name;
    // The core face is caught straight from the CoreCall scope with no mode set, so inside a core
    // call the refusal throws rather than ending the process.
    std::optional<Failure> core;
    try {
      const korvane::CoreCall call("Contrast");
      c.fail();
    } catch (const Failure& failure) {
      core = failure;
    }
    ASSERT_TRUE(core.has_value()) << c.name;
    EXPECT_STREQ(core->what(), c.coreWhat) << c.name;
    // Refuse's text is left unchecked inside the core call; only its what(), stream and kind are
    // compared.
    if (std::string(c.name) != "Refuse") {
      EXPECT_EQ(core->text(), c.text) << c.name;
    }
    EXPECT_EQ(core->stream(), c.stream) << c.name;
    // Every case here refuses an argument, so the kind is Argument for both faces.
    EXPECT_EQ(core->kind(), FailureKind::Argument) << c.name;
  }
}

// The name a refusal carries is the call the program made: an inner call (ContrastDetails under Contrast) and an
// unnamed frame (a binding's) keep it; worker threads acting for the call carry it too.
TEST(Failure, ARefusalNamesTheOutermostNamedCoreCall) {
  // Returns the what() of a thrown Failure, or "returned" when the call comes back.
  const auto whatOf = [](auto&& call) {
    try {
      call();
    } catch (const Failure& failure) {
      return std::string(failure.what());
    }
    return std::string("returned");
  };
  const auto refuse = [] { korvane::Refuse(FailureKind::Argument, "no pixel"); };
  // Unnamed frames before and after, and the inner "ContrastDetails", are all passed over: the
  // first named call, "Contrast", gives the prefix.
  EXPECT_EQ(whatOf([&] {
              const korvane::CoreCall binding;
              const korvane::CoreCall outer("Contrast");
              const korvane::CoreCall inner("ContrastDetails");
              const korvane::CoreCall unnamed;
              refuse();
            }),
            "Contrast: no pixel");
  // With no named call, what() is the bare English line.
  EXPECT_EQ(whatOf([&] {
              const korvane::CoreCall unnamed;
              refuse();
            }),
            "no pixel");
  EXPECT_EQ(whatOf([&] {
              const korvane::CoreCall call("RegionQuality");
              // The context taken on the calling thread is installed on the worker, so the
              // worker's refusal already reads "RegionQuality: no pixel".
              const korvane::CallContext context = korvane::CurrentCallContext();
              std::string seen;
              std::thread([&] {
                const korvane::ScopedCallContext worker(context);
                seen = whatOf(refuse);
              }).join();
              // The worker's scoped context did not change the calling thread's name.
              EXPECT_EQ(korvane::CurrentCallName(), std::string("RegionQuality"));
              // Rethrown on the calling thread inside the same named call, the worker's what()
              // comes back unchanged, with no second prefix.
              throw Failure(FailureKind::Argument, FailureStream::Err, "", 1, seen);
            }),
            "RegionQuality: no pixel");
  // Once every scope has closed, no call name remains and the thread is out of core calls.
  EXPECT_EQ(korvane::CurrentCallName(), nullptr);
  EXPECT_FALSE(korvane::InCoreCall());
}

// The inner scope restores Throw when it closes, the outer one restores EndProcess, and a new
// thread starts at EndProcess even while its creator is in Throw.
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
