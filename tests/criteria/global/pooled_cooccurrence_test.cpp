/*
 * Checks the whole-image pooled co-occurrence attributes, the per-class uniformity test, the
 * uniformity map written to a bitmap and the per-class attribute report, all on small built
 * images. Test_Uniformite_Classe gives 1.0 for a uniform class and 0.0 for a textured one,
 * including classes with no pair or no spread of grey levels, and it ends the process when the
 * class is absent. Attribut_Cooc_Regions renumbers the class image in place and prints one label
 * per class.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <random>

#include "support/exit_guard.h"
#include "support/images.h"
#include "support/test_support.h"
#include <korvane/criteria/global/pooled_cooccurrence.h>
#include <korvane/surface/pooled_cooccurrence.h>

namespace {

using korvane_test::Filled;
using korvane_test::FromFunction;
using korvane_test::FromRows;

TEST(PooledCooccurrence, AlternatingColumnsAreTextured) {
  const auto image = FromFunction(16, 16, [](int x, int) { return x % 2 == 0 ? 0 : 255; });
  const auto cls = Filled(16, 16, 0);
  // Alternating black and white columns: attribute 3 comes out near 0.4826, and the class is
  // judged textured.
  EXPECT_NEAR(Attribut_Cooc_Image(*image, 3), 0.4826, 5e-5);
  EXPECT_EQ(Test_Uniformite_Classe(*image, *cls, 0), 0.0);
}

TEST(PooledCooccurrence, RampIsTextured) {
  const auto image = FromFunction(16, 16, [](int x, int) { return 10 * x; });
  const auto cls = Filled(16, 16, 4);
  EXPECT_NEAR(Attribut_Cooc_Image(*image, 3), 0.9951, 5e-5);
  EXPECT_EQ(Test_Uniformite_Classe(*image, *cls, 4), 0.0);
}

TEST(PooledCooccurrence, IndependentNoiseIsUniform) {
  std::mt19937 rng(5);
  // Nine levels, 100 to 108, drawn independently per pixel leave neighbours uncorrelated.
  // Attribute 3 stays under 0.1 and the class counts as uniform.
  const auto image = FromFunction(40, 40, [&](int, int) { return 100 + static_cast<int>(rng() % 9); });
  const auto cls = Filled(40, 40, 2);
  EXPECT_LT(Attribut_Cooc_Image(*image, 3), 0.1);
  EXPECT_EQ(Test_Uniformite_Classe(*image, *cls, 2), 1.0);
}

TEST(PooledCooccurrence, ClassesWithoutPairOrSpreadAreTextured) {
  const auto image = FromFunction(6, 6, [](int x, int y) { return (x * 37 + y * 11) % 256; });
  // One pixel: no pair.
  const auto single = FromFunction(6, 6, [](int x, int y) { return x == 3 && y == 2 ? 7 : 0; });
  EXPECT_EQ(Test_Uniformite_Classe(*image, *single, 7), 0.0);
  // One grey level over the class: no spread.
  const auto flat = Filled(6, 6, 90);
  const auto cls = FromFunction(6, 6, [](int x, int) { return x < 3 ? 1 : 2; });
  EXPECT_EQ(Test_Uniformite_Classe(*flat, *cls, 1), 0.0);
  // The whole-image attribute 3 of a single level is 0 through its guard.
  EXPECT_EQ(Attribut_Cooc_Image(*flat, 3), 0.0);
}

TEST(PooledCooccurrence, AttributeNumbersOutsideTheRangeGiveZero) {
  const auto image = FromFunction(5, 5, [](int x, int y) { return x * y; });
  // Attribute numbers 0 and 15 fall outside the accepted range and give 0, while attribute 1 of
  // the same image is positive.
  EXPECT_EQ(Attribut_Cooc_Image(*image, 0), 0.0);
  EXPECT_EQ(Attribut_Cooc_Image(*image, 15), 0.0);
  EXPECT_GT(Attribut_Cooc_Image(*image, 1), 0.0);
  EXPECT_EQ(Diagonale_Cooc_Image(*image), Attribut_Cooc_Image(*image, 14));
  // A 1 x 1 image has no pair: the attributes are those of an all-zero matrix.
  const auto dot = FromRows({{8}});
  EXPECT_EQ(Attribut_Cooc_Image(*dot, 1), 0.0);
  EXPECT_EQ(Attribut_Cooc_Image(*dot, 3), 0.0);
}

TEST(PooledCooccurrence, PooledMatrixCountsEachPairOnceInFourDirections) {
  // Levels 0 (left column) and 1 (right column) of a 2 x 2 image, neighbours up, up-right, right, down-right.
  // Pixel (0,0): right and down-right (level 1); pixel (0,1): up (0), up-right and right (1); pixel (1,1): up (1).
  // Six pairs: [0][1] = 4, [0][0] = 1, [1][1] = 1.
  const auto image = FromRows({{0, 1}, {0, 1}});
  // With six pairs the normalised entries are 4/6, 1/6 and 1/6. Attribute 1 sums their squares,
  // (16 + 1 + 1) / 36 = 0.5, and attribute 14 sums the diagonal, (1 + 1) / 6.
  EXPECT_DOUBLE_EQ(Attribut_Cooc_Image(*image, 1), (16.0 + 1 + 1) / 36);
  EXPECT_DOUBLE_EQ(Attribut_Cooc_Image(*image, 14), 2.0 / 6);
}

TEST(PooledCooccurrenceDeathTest, AbsentClassEndsWithFailureStatus) {
  const auto image = FromRows({{1, 2}, {3, 4}});
  const auto cls = FromRows({{0, 0}, {0, 1}});
  // The child reopens stdin on /dev/null, aborting if that fails so the status cannot be 1. It
  // then asks about class 5, which the class image lacks, and must print erreur and exit with
  // status 1.
  EXPECT_EXIT_WITH_STDOUT(
      {
        if (std::freopen("/dev/null", "r", stdin) == nullptr) std::abort();
        Test_Uniformite_Classe(*image, *cls, 5);
      },
      1, "^erreur$");
}

TEST(CarteUniformite, MarksCentresOfFlatWindowsOnly) {
  korvane_test::ScratchDir dir;
  const auto image = Filled(5, 5, 60);
  // A 3 x 3 window fits around centres 1 to 3 on each axis of a 5 x 5 image. Only those centres
  // over the flat area are marked 255, and the border stays 0.
  EXPECT_EQ(Carte_Uniformite(*image, "map.bmp", 3), 1);
  const ImageGris map("map.bmp");
  for (int x = 0; x < 5; ++x) {
    for (int y = 0; y < 5; ++y) {
      const bool centre = x >= 1 && x <= 3 && y >= 1 && y <= 3;
      EXPECT_EQ(map.GetPixel(x, y), centre ? 255 : 0) << x << "," << y;
    }
  }
  // A ramp is textured everywhere.
  const auto ramp = FromFunction(5, 5, [](int x, int) { return 10 * x; });
  Carte_Uniformite(*ramp, "ramp.bmp", 3);
  const ImageGris rampMap("ramp.bmp");
  EXPECT_EQ(rampMap.GetPixel(2, 2), 0);
}

TEST(CarteUniformite, SizeBelowTwoWritesAnEmptyMap) {
  korvane_test::ScratchDir dir;
  const auto image = Filled(4, 4, 60);
  testing::internal::CaptureStderr();
  // A window size of 1 writes erreur to stderr without a newline, yet a map is still written, and
  // it is all 0.
  Carte_Uniformite(*image, "map.bmp", 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "erreur");
  const ImageGris map("map.bmp");
  EXPECT_EQ(map.GetPixel(2, 2), 0);
}

TEST(AttributCoocRegions, RenumbersAndReportsEachClass) {
  const auto image = FromFunction(6, 4, [](int x, int y) { return (x * 50 + y * 30) % 256; });
  const auto cls = FromFunction(6, 4, [](int x, int) { return x < 4 ? 9 : 3; });
  testing::internal::CaptureStdout();
  const double last = Attribut_Cooc_Regions(*image, 1, *cls);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "C0 C1 ");
  // Renumbering happens in place: level 9 at (0, 0) becomes 0 and level 3 at (5, 0) becomes 1.
  EXPECT_EQ(cls->GetPixel(0, 0), 0);
  EXPECT_EQ(cls->GetPixel(5, 0), 1);
  EXPECT_GT(last, 0.0);
  testing::internal::CaptureStdout();
  // This call runs on the already renumbered image. Attribute 15 is out of range and gives 0, and
  // the labels are still printed.
  EXPECT_EQ(Attribut_Cooc_Regions(*image, 15, *cls), 0.0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "C0 C1 ");
}

}  // namespace
