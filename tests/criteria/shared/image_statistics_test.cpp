/*
 * Checks the image statistics routines against small hand-worked grids. Statistiques_Classes fills
 * rows 2 and 3 of a caller-owned matrix with each label's mean and population variance, from
 * counts the caller writes into row 1 first. The block routines read pixels as signed bytes and
 * the whole-image routines read them unsigned. Blocks out of bounds are expected to end the
 * process with status 1 and an empty error stream.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "support/images.h"
#include <korvane/criteria/shared/image_statistics.h>
#include <korvane/numeric/arrays.h>

using korvane_test::FromRows;

namespace {

TEST(Statistiques_Classes, MeanAndPopulationVariancePerClass) {
  auto labels = FromRows({{0, 1, 0}, {1, 1, 2}});
  auto grey = FromRows({{1, 10, 3}, {20, 30, 200}});
  double** stats = Alloc_Matrice_Double(0, 3, 0, 2);
  // Row 1 must hold each label's pixel count before the call: label 0 has two pixels, label 1
  // three, label 2 one.
  stats[1][0] = 2;
  stats[1][1] = 3;
  stats[1][2] = 1;
  Statistiques_Classes(stats, 3, *labels, *grey);
  EXPECT_EQ(stats[2][0], 2.0);
  EXPECT_EQ(stats[3][0], 1.0);
  EXPECT_EQ(stats[2][1], 20.0);
  // Label 1 covers 10, 20 and 30: the mean is 20 and the mean of squares 1400/3, so the variance
  // is 1400/3 − 400, about 66.7.
  EXPECT_EQ(stats[3][1], 1400.0 / 3.0 - 400.0);
  EXPECT_EQ(stats[2][2], 200.0);
  EXPECT_EQ(stats[3][2], 0.0);
  Free_Matrice_Double(stats, 0, 3, 0, 2);
}

TEST(Statistiques_Classes, EmptyClassGivesNaNAndLabelsPastTheMatrixAreLeftOut) {
  auto labels = FromRows({{0, 9}});
  auto grey = FromRows({{4, 100}});
  double** stats = Alloc_Matrice_Double(0, 3, 0, 1);  // two columns: label 9 has none
  stats[1][0] = 1;
  stats[1][1] = 0;
  Statistiques_Classes(stats, 2, *labels, *grey);
  EXPECT_EQ(stats[2][0], 4.0);
  // Label 1 was given a count of zero, so its mean is expected to be NaN; label 9 lies past the
  // two columns and touches nothing.
  EXPECT_TRUE(std::isnan(stats[2][1]));
  Free_Matrice_Double(stats, 0, 3, 0, 1);
}

TEST(BlockStatistics, SignedReadingOfPixels) {
  auto image = FromRows({{10, 30, 200}, {20, 40, 200}, {200, 200, 200}});
  EXPECT_EQ(Moyenne_Fenetre(*image, 0, 0, 2, 3, 3), 25.0);
  // A byte of 200 reads as 200 − 256 = −56, so the block at (1,1) holding 40 and three such pixels
  // gives (40 − 168) / 4 = −32.
  EXPECT_EQ(Moyenne_Fenetre(*image, 1, 1, 2, 3, 3), (40.0 - 56 * 3) / 4);
  auto bright = FromRows({{200, 200}, {200, 200}});
  EXPECT_EQ(Moyenne_Fenetre(*bright, 0, 0, 2, 2, 2), -56.0);
  // The squares of 10, 30, 20 and 40 sum to 3000, so the variance is 750 − 25² = 125.
  EXPECT_EQ(Ecart_Type_Fenetre(*image, 0, 0, 2, 3, 3), std::sqrt(3000.0 / 4 - 625.0));
}

TEST(BlockStatistics, StandardDeviationOfAUniformBlockIsZero) {
  for (int level = 0; level < 256; ++level) {
    for (int n = 1; n <= 7; ++n) {
      const auto image = korvane_test::Filled(n, n, level);
      ASSERT_EQ(Ecart_Type_Fenetre(*image, 0, 0, n, n, n), 0.0) << level << " " << n;
    }
  }
}

TEST(BlockStatistics, ThirdAndFourthCentralMomentsScaledByTenToTheTwelve) {
  auto image = FromRows({{0, 0}, {0, 4}});
  // Mean 1, deviations -1, -1, -1, 3.
  EXPECT_EQ(Moment3_Fenetre(*image, 0, 0, 2, 2, 2), 6e12);
  EXPECT_EQ(Moment4_Fenetre(*image, 0, 0, 2, 2, 2), 21e12);
  auto symmetric = FromRows({{1, 5}, {5, 1}});
  // Deviations from the mean 3 are −2, 2, 2, −2, whose cubes cancel.
  EXPECT_EQ(Moment3_Fenetre(*symmetric, 0, 0, 2, 2, 2), 0.0);
  auto bright = FromRows({{250, 250}, {250, 254}});  // signed: -6, -6, -6, -2
  // Read signed, the mean is −5 and the deviations are −1, −1, −1, 3 again, so the moment matches
  // the first image.
  EXPECT_EQ(Moment3_Fenetre(*bright, 0, 0, 2, 2, 2), 6e12);
}

TEST(BlockStatisticsDeath, BlocksOutsideTheirBoundsEndSilentlyWithStatusOne) {
  ImageGris image(4, 4);
  struct Case {
    int a, b, n, c, d;
  };
  // Each row breaks the bounds of the 4×4 image in one way: past the right edge, past the lower
  // edge, zero size, negative corner, a block of 2 against a given width of 1, or an INT_MAX
  // corner.
  const Case cases[] = {{2, 0, 3, 4, 4},  {0, 2, 3, 4, 4}, {0, 0, 0, 4, 4},
                        {-1, 0, 2, 4, 4}, {0, 0, 2, 1, 4}, {INT_MAX, 0, 2, 4, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " " << c.b << " " << c.n << " " << c.c << " " << c.d);
    EXPECT_EXIT(Moyenne_Fenetre(image, c.a, c.b, c.n, c.c, c.d), testing::ExitedWithCode(1), "^$");
    EXPECT_EXIT(Ecart_Type_Fenetre(image, c.a, c.b, c.n, c.c, c.d), testing::ExitedWithCode(1), "^$");
    EXPECT_EXIT(Moment3_Fenetre(image, c.a, c.b, c.n, c.c, c.d), testing::ExitedWithCode(1), "^$");
    EXPECT_EXIT(Moment4_Fenetre(image, c.a, c.b, c.n, c.c, c.d), testing::ExitedWithCode(1), "^$");
  }
}

TEST(ImageStatistics, UnsignedReadingOverTheWholeImage) {
  auto two = FromRows({{200, 100}});
  EXPECT_EQ(Moyenne_Image(*two), 150.0);
  EXPECT_EQ(Ecart_Type_Image(*two), 50.0);
  auto pair = FromRows({{0, 2}});
  EXPECT_EQ(Variance_Image(*pair), 1.0);
  auto skewed = FromRows({{0, 0, 3}});
  // Mean 1 leaves deviations −1, −1, 2, whose cubes sum to 6; 6 / 3 gives 2, with no 10¹² scaling
  // here.
  EXPECT_EQ(Moment3_Image(*skewed), 2.0);
  EXPECT_EQ(Moment4_Image(*skewed), (1.0 + 1.0 + 16.0) / 3.0);
  ImageGris flat(5, 3);
  EXPECT_EQ(Ecart_Type_Image(flat), 0.0);
}

TEST(Predicates, TestDeplacement) {
  struct Case {
    int u, v, expected;
  };
  const Case cases[] = {{1, 0, 1},  {0, 1, 1},  {0, 0, 0},  {1, 1, 0}, {2, 2, 1},       {-2, 2, 1},
                        {-1, 1, 0}, {2, -2, 0}, {-1, 0, 0}, {3, 1, 0}, {INT_MIN, 0, 0}, {INT_MIN, INT_MIN, 0}};
  for (const Case& c : cases) EXPECT_EQ(Test_Deplacement(c.u, c.v), c.expected) << c.u << ", " << c.v;
}

TEST(Predicates, TestIndice) {
  struct Case {
    int k, b, c, expected;
  };
  // The rows agree with 0 ≤ k < b·c·c: for b = 1, c = 3 the bound is 9, for b = 2 it is 18, and c
  // = 0 or b = 0 admits nothing.
  const Case cases[] = {{0, 1, 3, 1},  {5, 1, 3, 1},  {8, 1, 3, 1}, {9, 1, 3, 0},        {-1, 1, 3, 0}, {7, 2, 3, 1},
                        {17, 2, 3, 1}, {18, 2, 3, 0}, {4, 1, 0, 0}, {INT_MIN, 1, -1, 0}, {5, 0, 3, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(Test_Indice(c.k, c.b, c.c), c.expected) << c.k << ", " << c.b << ", " << c.c;
  }
}

}  // namespace
