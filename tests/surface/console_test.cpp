/*
 * Checks that ReportStep prints its line only at verbose 1 and a lone dot otherwise, and that
 * UseConsoleDigits sets 20 digits.
 */
#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include <korvane/surface/console.h>

namespace {

TEST(Console, ReportStepPrintsTheLineOnlyWhenVerboseIsOne) {
  const struct {
    unsigned char verbose;
    const char* expected;
  } cases[] = {{1, "Nombre de labels : 3\n"}, {0, "."}, {2, "."}, {255, "."}};
  for (const auto& c : cases) {
    testing::internal::CaptureStdout();
    korvane::ReportStep(c.verbose, "Nombre de labels : 3");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.expected) << "verbose " << int{c.verbose};
  }
}

TEST(Console, ConsoleDigitsAreTwenty) {
  const std::streamsize before = std::cout.precision();
  korvane::UseConsoleDigits();
  EXPECT_EQ(std::cout.precision(), 20);
  // Restores the precision so later tests in this process print as before.
  std::cout.precision(before);
}

}  // namespace
