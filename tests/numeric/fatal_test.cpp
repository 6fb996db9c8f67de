/*
 * Tests Erreur_Fatale in both of its modes. By default it ends the program with exit code 1 and
 * prints the message line exactly, which EXPECT_FATAL checks; when the caller asks for exceptions
 * it raises a Failure and control returns to the caller.
 */
#include <gtest/gtest.h>

#include "support/exit_guard.h"
#include <korvane/base/failure.h>
#include <korvane/numeric/fatal.h>

namespace {

TEST(ErreurFataleDeathTest, PrintsThreeLinesOnStandardOutputAndExitsWithOne) {
  EXPECT_FATAL(Erreur_Fatale("x"), "x");
  EXPECT_FATAL(Erreur_Fatale("Singular matrix in routine ludcmp"), "Singular matrix in routine ludcmp");
  // An empty message is accepted too.
  EXPECT_FATAL(Erreur_Fatale(""), "");
}

TEST(ErreurFataleDeathTest, PrintsTheMessageVerbatimEvenWithPercentSigns) {
  EXPECT_FATAL(Erreur_Fatale("100% %s %d"), "100% %s %d");
}

}  // namespace

namespace {

// A caller in throwing mode gets the middle line as the message and the kind of refusal, and goes on.
TEST(ErreurFatale, ThrowsWhenTheCallerAsksForExceptions) {
  struct Case {
    const char* message;
    korvane::FailureKind kind;
  };
  // In these cases an allocation-failure text gives a Memory failure and the singular-matrix text
  // an Argument failure.
  for (const Case& c : {Case{"allocation failure in Alloc_Vecteur_Int()", korvane::FailureKind::Memory},
                        Case{"Singular matrix in routine ludcmp", korvane::FailureKind::Argument}}) {
    const auto failure = korvane_test::FailureOf([&] { Erreur_Fatale(c.message); });
    ASSERT_TRUE(failure.has_value()) << "returned";
    EXPECT_STREQ(failure->what(), c.message);
    EXPECT_EQ(failure->kind(), c.kind);
    EXPECT_EQ(failure->stream(), korvane::FailureStream::Out);
    // text() holds all three printed lines, while what() holds only the middle one.
    EXPECT_EQ(failure->text(), std::string("affichage de l'erreur\n") + c.message + "\n... now exiting to system...\n");
  }
}

}  // namespace
