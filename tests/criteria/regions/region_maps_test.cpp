/*
 * Checks two label-map operations on small grey images. SauverEtiquettes writes each pixel's rank
 * of its level by pixel count to a file, returns how many levels occur and leaves the image
 * unchanged. ImageMoyennesRegions gives each label above 220 the mean original grey under it and 0
 * elsewhere, both returned and saved.
 */
#include <gtest/gtest.h>

#include <memory>

#include "support/images.h"
#include "support/test_support.h"

using korvane_test::FromRows;
using korvane_test::Rows;
using korvane_test::RowsOf;
using korvane_test::ScratchDir;

namespace {

TEST(SauverEtiquettes, WritesFrequencyOrderNumbersAndLeavesTheImage) {
  ScratchDir dir;
  const Rows rows = {{9, 9, 200, 4}, {9, 200, 200, 200}};
  auto labels = FromRows(rows);
  EXPECT_EQ(labels->SauverEtiquettes("labels.bmp"), 3);
  // Counts of 4 for 200, 3 for 9 and 1 for 4 give ranks 0, 1 and 2, and three levels are returned.
  EXPECT_EQ(RowsOf(ImageGris("labels.bmp")), (Rows{{1, 1, 0, 2}, {1, 0, 0, 0}}));
  EXPECT_EQ(RowsOf(*labels), rows);
}

TEST(SauverEtiquettes, EqualCountsGoToTheLowerLevelAndAll256LevelsCount) {
  ScratchDir dir;
  // Each level occurs once, so every count ties and level v gets rank v, which writes back the
  // same row.
  const auto labels = korvane_test::FromFunction(256, 1, [](int x, int) { return 255 - x; });
  EXPECT_EQ(labels->SauverEtiquettes("all.bmp"), 256);
  ImageGris saved("all.bmp");
  for (int x = 0; x < 256; ++x) EXPECT_EQ(saved.GetPixel(x, 0), 255 - x);
}

TEST(ImageMoyennesRegions, OnlyLabelsAbove220CarryTheirMean) {
  ScratchDir dir;
  auto labels = FromRows({{250, 5, 221}, {250, 220, 5}});
  auto original = FromRows({{10, 99, 7}, {13, 50, 3}});
  std::unique_ptr<ImageGris> means = labels->ImageMoyennesRegions(*original, "means.bmp");
  // Label 250 covers 10 and 13, whose mean 11.5 is stored as 11; label 220 is not above 220 and
  // reads 0.
  const Rows expected = {{11, 0, 7}, {11, 0, 0}};
  EXPECT_EQ(RowsOf(*means), expected);
  EXPECT_EQ(RowsOf(ImageGris("means.bmp")), expected);
}

}  // namespace
