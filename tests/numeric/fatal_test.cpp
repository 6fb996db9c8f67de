#include "numeric/fatal.h"

#include <gtest/gtest.h>

#include "numeric/fatal_expect.h"

namespace {

TEST(ErreurFataleDeathTest, PrintsThreeLinesOnStandardOutputAndExitsWithOne) {
  EXPECT_FATAL(Erreur_Fatale("x"), "x");
  EXPECT_FATAL(Erreur_Fatale("Singular matrix in routine ludcmp"), "Singular matrix in routine ludcmp");
  EXPECT_FATAL(Erreur_Fatale(""), "");
}

TEST(ErreurFataleDeathTest, PrintsTheMessageVerbatimEvenWithPercentSigns) {
  EXPECT_FATAL(Erreur_Fatale("100% %s %d"), "100% %s %d");
}

}  // namespace
