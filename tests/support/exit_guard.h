// The exit guard of the tests: death-test helpers for refusals that end the process (the numerical layer's three
// lines on standard output, and exact messages). A test that must survive a refusal uses
// korvane::ScopedFailureMode(korvane::FailureMode::Throw) instead and catches korvane::Failure.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace korvane_test {

// Escapes every character that a POSIX extended regular expression treats specially.
inline std::string EscapeRegex(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) out += '\\';
    out += c;
  }
  return out;
}

// The whole standard output of a process ended by Erreur_Fatale(message), as an anchored pattern.
inline std::string FatalPattern(const std::string& message) {
  return "^affichage de l'erreur\n" + EscapeRegex(message) + "\n\\.\\.\\. now exiting to system\\.\\.\\.\n$";
}

}  // namespace korvane_test

// Runs `statement` in a death test with standard output sent to standard error, and expects exactly the three
// lines of Erreur_Fatale(message) and exit status 1.
#define EXPECT_FATAL(statement, message) \
  EXPECT_EXIT(                           \
      {                                  \
        std::fflush(stdout);             \
        dup2(2, 1);                      \
        statement;                       \
      },                                 \
      testing::ExitedWithCode(1), korvane_test::FatalPattern(message))
