/*
 * Exercises the class-table routines: renumbering class levels into dense class numbers ranked by
 * pixel count, listing the distinct label levels, listing each class's pixels, and standardising
 * feature vectors in place. Renumeroter_Classes writes the original levels into row 0 and the
 * counts into row 1 of a statistics table, then rewrites the class image itself. The verbose
 * argument chooses between a printed count and a single progress dot.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "support/images.h"
#include <korvane/criteria/global/class_tables.h>
#include <korvane/numeric/owned_arrays.h>
#include <korvane/surface/global_criterion.h>

namespace {

using korvane::MatriceDouble;
using korvane::MatriceInt;
using korvane_test::Filled;
using korvane_test::FromFunction;
using korvane_test::FromRows;

// Levels 3 and 7 tie at 10 pixels, so the lower level, 3, takes class 1 and 7 takes class 2. Level
// 200, with 25 pixels, takes class 0.
TEST(RenumeroterClasses, OrdersByCountThenLevel) {
  // 45 pixels: level 200 x 25, level 3 x 10, level 7 x 10.
  const auto cls = FromFunction(9, 5, [](int x, int y) {
    const int i = y * 9 + x;
    return i < 25 ? 200 : (i < 35 ? 7 : 3);
  });
  MatriceDouble table(0, 5, 0, 256);
  int K = 0;
  testing::internal::CaptureStdout();
  ImageGris& same = Renumeroter_Classes(table.get(), *cls, K, 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nNombre de classes : 3\n\n");
  EXPECT_EQ(&same, cls.get());
  EXPECT_EQ(K, 3);
  EXPECT_EQ(table[0][0], 200);
  EXPECT_EQ(table[0][1], 3);
  EXPECT_EQ(table[0][2], 7);
  // Columns past the last class stay at -1 in the level row and at 0 in the count row.
  EXPECT_EQ(table[0][3], -1);
  EXPECT_EQ(table[0][255], -1);
  EXPECT_EQ(table[1][0], 25);
  EXPECT_EQ(table[1][1], 10);
  EXPECT_EQ(table[1][2], 10);
  EXPECT_EQ(table[1][3], 0);
  EXPECT_EQ(cls->GetPixel(0, 0), 0);
  EXPECT_EQ(cls->GetPixel(7, 2), 2);  // pixel 25 in row order: level 7
  EXPECT_EQ(cls->GetPixel(8, 3), 1);  // pixel 35: level 3
}

TEST(RenumeroterClasses, SingleLevelAndProgressDot) {
  const auto cls = Filled(3, 3, 77);
  MatriceDouble table(0, 5, 0, 256);
  int K = 0;
  testing::internal::CaptureStdout();
  Renumeroter_Classes(table.get(), *cls, K, 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), ".");
  EXPECT_EQ(K, 1);
  EXPECT_EQ(cls->GetPixel(1, 1), 0);
}

TEST(ListerNiveaux, DistinctLevelsInIncreasingOrder) {
  const auto label = FromRows({{255, 0, 128}, {0, 0, 255}});
  korvane::VecteurInt levels(0, 256);
  int n = 0;
  testing::internal::CaptureStdout();
  Lister_Niveaux(levels.get(), *label, n, 1);
  // Verbose 2 prints only a dot. After the second call n is still 3, so the count is rebuilt, not
  // added to.
  Lister_Niveaux(levels.get(), *label, n, 2);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nNombre de labels : 3\n\n.");
  ASSERT_EQ(n, 3);
  EXPECT_EQ(levels[0], 0);
  EXPECT_EQ(levels[1], 128);
  EXPECT_EQ(levels[2], 255);
}

TEST(ListesPixelsClasses, ColumnMajorLinearIndices) {
  const auto cls = FromRows({{0, 0, 1}, {0, 1, 0}});
  MatriceInt lists(0, 2, 0, 6);
  // Pixels are visited column by column and stored as y * width + x, so class 1 meets (1, 1) = 1 *
  // 3 + 1 = 4 before (2, 0) = 2.
  Listes_Pixels_Classes(*cls, lists.get(), 2);
  EXPECT_EQ(lists[1][0], 4);  // (1, 1)
  EXPECT_EQ(lists[1][1], 2);  // (2, 0)
  EXPECT_EQ(lists[0][0], 0);  // (0, 0)
  EXPECT_EQ(lists[0][1], 3);  // (0, 1)
  EXPECT_EQ(lists[0][2], 1);  // (1, 0)
  EXPECT_EQ(lists[0][3], 5);  // (2, 1)
}

TEST(StandardiserVecteurs, ZeroMeanUnitSampleDeviation) {
  std::vector<std::vector<double>> rows = {{1.0}, {2.0}, {3.0}};
  std::vector<double*> points;
  for (auto& r : rows) points.push_back(r.data());
  // A mean of 2 and a sample deviation of sqrt((1 + 0 + 1) / 2) = 1 map 1, 2, 3 to -1, 0, 1.
  Standardiser_Vecteurs(points.data(), 1, 3);
  EXPECT_DOUBLE_EQ(rows[0][0], -1.0);
  EXPECT_DOUBLE_EQ(rows[1][0], 0.0);
  EXPECT_DOUBLE_EQ(rows[2][0], 1.0);

  std::mt19937 rng(3);
  std::normal_distribution<double> g(5.0, 2.0);
  std::vector<std::vector<double>> many(50, std::vector<double>(4));
  std::vector<double*> ptrs;
  for (auto& r : many) {
    for (double& v : r) v = g(rng);
    ptrs.push_back(r.data());
  }
  korvane::VecteurDouble mean(0, 3);
  MatriceDouble cov(0, 3, 0, 3);
  // The buffered variant also reports the mean and covariance. These come from the raw values,
  // since the reported mean is near 5.
  Standardiser_Vecteurs_Tampons(ptrs.data(), 4, 50, mean.get(), cov.get());
  EXPECT_NEAR(mean[0], 5.0, 1.0);
  EXPECT_GT(cov[1][1], 0.0);
  for (int i = 0; i < 4; ++i) {
    double s = 0, s2 = 0;
    for (const auto& r : many) s += r[i], s2 += r[i] * r[i];
    EXPECT_NEAR(s / 50, 0.0, 1e-12);
    EXPECT_NEAR(s2 / 49, 1.0, 1e-12);
  }
}

TEST(StandardiserVecteurs, ConstantComponentsBecomeZero) {
  std::vector<std::vector<double>> rows = {{0.1, 1.0}, {0.1, 2.0}, {0.1, 6.0}};
  std::vector<double*> points;
  for (auto& r : rows) points.push_back(r.data());
  Standardiser_Vecteurs(points.data(), 2, 3);
  for (const auto& r : rows) {
    EXPECT_EQ(r[0], 0.0);
    EXPECT_FALSE(std::isnan(r[1]));
  }
  std::vector<double> one = {4.0, 5.0};
  double* single[1] = {one.data()};
  // A single point leaves n - 1 = 0 for the sample deviation, yet both components are expected to
  // come out 0.
  Standardiser_Vecteurs(single, 2, 1);
  EXPECT_EQ(one[0], 0.0);
  EXPECT_EQ(one[1], 0.0);
}

}  // namespace
