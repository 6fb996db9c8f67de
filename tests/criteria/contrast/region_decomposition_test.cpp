/*
 * Checks the contrast criterion's region helpers against direct definitions. pickMostFrequent
 * picks the level with the largest count among those not yet numbered, and erodeMask keeps a cell
 * only if its whole 3x3 block is in the mask. LabelByFrequency numbers levels by decreasing count,
 * and RegionDecomposition::Split divides one label's pixels into interior and boundary lists. The
 * region tests build labels with LabelByFrequency first, so Split's expected sizes rest on that
 * numbering.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "support/images.h"
#include <korvane/criteria/contrast/region_pixels.h>
#include <korvane/image/image_gris.h>

namespace {

using korvane::FrequencyLabels;
using korvane::IntMatrix;
using korvane::LabelByFrequency;
using korvane::RegionDecomposition;
using korvane::RegionPixels;

using korvane_test::FromRows;

// Levels drawn uniformly from `levels` values spread over 0..255.
std::unique_ptr<ImageGris> RandomSegmentation(std::mt19937& rng, int width, int height, int levels) {
  // Multiplying by 37 spaces the drawn levels apart, so the three levels used here become 0, 37
  // and 74.
  std::uniform_int_distribution<int> pick(0, levels - 1);
  // The column by column scan fixes which draw from rng lands on which pixel, so each seed gives
  // the same image.
  return korvane_test::FromFunction(
      width, height, [&](int, int) { return pick(rng) * 37 % 256; }, korvane_test::Scan::ColumnByColumn);
}

// ----- pickMostFrequent

TEST(PickMostFrequent, LargestUnnumberedCountWinsAndTiesGoToTheLowerLevel) {
  // Column 0 of each entry is the pixel count and column 1 the number already given. The result is
  // count then level: 250 is skipped, so 200 wins with 25; once 200 is numbered, 3 and 7 tie at 10
  // and the lower level, 3, wins.
  int table[256][2] = {};
  table[3][0] = 10;
  table[7][0] = 10;
  table[200][0] = 25;
  table[250][0] = 40;
  table[250][1] = 1;  // already numbered: ignored
  int result[2];
  pickMostFrequent(table, result);
  EXPECT_EQ(result[0], 25);
  EXPECT_EQ(result[1], 200);
  table[200][1] = 2;
  pickMostFrequent(table, result);
  EXPECT_EQ(result[0], 10);
  EXPECT_EQ(result[1], 3);
}

TEST(PickMostFrequent, AllZeroCountsGiveLevelZeroAndAllNumberedGiveMinusOne) {
  int table[256][2] = {};
  int result[2];
  // With every count at zero and nothing numbered, level 0 is chosen with count 0.
  pickMostFrequent(table, result);
  EXPECT_EQ(result[0], 0);
  EXPECT_EQ(result[1], 0);
  for (auto& entry : table) entry[1] = 1;
  // When every level is numbered, -1 is returned in both slots.
  pickMostFrequent(table, result);
  EXPECT_EQ(result[0], -1);
  EXPECT_EQ(result[1], -1);
}

// ----- erodeMask

// Interior by definition: off the frame and the whole 3x3 block in the mask.
bool InteriorByDefinition(const IntMatrix& mask, int width, int height, int x, int y) {
  // The frame test comes first, so the neighbour reads below never leave the matrix.
  if (x < 1 || y < 1 || x > width - 2 || y > height - 2) return false;
  for (int dx = -1; dx <= 1; ++dx) {
    for (int dy = -1; dy <= 1; ++dy) {
      // Any nonzero cell counts as inside, whatever its value, which is why the masks use 1 to 3.
      if (mask[x + dx][y + dy] == 0) return false;
    }
  }
  return true;
}

TEST(ErodeMask, MatchesTheDefinitionOnRandomMasks) {
  std::mt19937 rng(12345);
  for (int trial = 0; trial < 200; ++trial) {
    // Sides of 1 to 9 include masks too thin to have any interior at all.
    const int width = 1 + static_cast<int>(rng() % 9);
    const int height = 1 + static_cast<int>(rng() % 9);
    // A density of 0 gives a full mask, and 9 makes about nine cells in ten empty.
    const int density = static_cast<int>(rng() % 10);  // share of zero cells, in tenths
    IntMatrix mask(width, height);
    for (int x = 0; x < width; ++x) {
      for (int y = 0; y < height; ++y)
        mask[x][y] = static_cast<int>(rng() % 10) < density ? 0 : 1 + static_cast<int>(rng() % 3);
    }
    ImageGris eroded(width, height);
    erodeMask(mask.data(), width, height, eroded);
    for (int x = 0; x < width; ++x) {
      for (int y = 0; y < height; ++y) {
        ASSERT_EQ(eroded.GetPixel(x, y), InteriorByDefinition(mask, width, height, x, y) ? 1 : 0)
            << width << "x" << height << " at (" << x << ", " << y << ")";
      }
    }
  }
}

TEST(ErodeMask, FullMaskKeepsEverythingButTheFrame) {
  const int width = 5;
  const int height = 4;
  IntMatrix mask(width, height);
  mask.Fill(1);
  ImageGris eroded(width, height);
  erodeMask(mask.data(), width, height, eroded);
  for (int x = 0; x < width; ++x) {
    for (int y = 0; y < height; ++y) {
      // A frame cell's 3x3 block runs off the image, so only the 3 x 2 inner cells of this 5 x 4
      // mask stay.
      const bool frame = x == 0 || y == 0 || x == width - 1 || y == height - 1;
      EXPECT_EQ(eroded.GetPixel(x, y), frame ? 0 : 1) << x << "," << y;
    }
  }
}

// ----- Labelling by frequency

TEST(LabelByFrequency, LevelsNumberedByDecreasingCountTiesToTheLowerLevel) {
  // 10: 6 pixels, 20: 6 pixels, 30: 4 pixels.
  const auto image = FromRows({{20, 10, 10, 30}, {10, 20, 20, 30}, {10, 10, 20, 30}, {20, 30, 20, 10}});
  // Levels 10 and 20 both have 6 pixels; 10 is lower, so it gets label 0.
  const FrequencyLabels labels = LabelByFrequency(*image);
  EXPECT_EQ(labels.count, 3);
  EXPECT_EQ(labels.regionSizes, (std::vector<int>{6, 6, 4}));
  for (int x = 0; x < 4; ++x) {
    for (int y = 0; y < 4; ++y) {
      const int level = image->GetPixel(x, y);
      EXPECT_EQ(labels.At(x, y), level == 10 ? 0 : level == 20 ? 1 : 2);
    }
  }
}

TEST(LabelByFrequency, AllLevelsPresent) {
  // Level 7 gets 17 pixels (the bottom row), the others 1.
  const auto image = korvane_test::FromFunction(16, 17, [](int x, int y) { return y == 16 ? 7 : 255 - (x * 16 + y); });
  // For y < 16 the levels 255 - (16x + y) cover 0..255 once each, and level 7 also gets the 16
  // bottom-row pixels, giving 17. Pixel (15, 15) has level 0 and pixel (0, 0) has level 255.
  const FrequencyLabels labels = LabelByFrequency(*image);
  EXPECT_EQ(labels.count, 256);
  EXPECT_EQ(labels.regionSizes[0], 17);
  EXPECT_EQ(labels.At(0, 16), 0);
  EXPECT_EQ(labels.At(15, 15), 1);  // level 0, lowest of the single pixels
  EXPECT_EQ(labels.At(0, 0), 255);  // level 255, highest
}

// ----- Region decomposition

TEST(RegionDecomposition, SingleLevelFrameIsBoundaryRestIsInterior) {
  // The image has one level, so all 20 pixels form label 0: 6 interior (3 x 2) and 14 boundary.
  ImageGris image(5, 4);
  const FrequencyLabels labels = LabelByFrequency(image);
  ASSERT_EQ(labels.count, 1);
  RegionDecomposition decomposition(labels);
  RegionPixels region;
  decomposition.Split(0, region);
  EXPECT_EQ(region.pixels.size(), 20u);
  EXPECT_EQ(region.boundary.size(), 14u);
  ASSERT_EQ(region.interior.size(), 6u);
  // Scan order: x outer, y inner.
  const std::vector<std::pair<int, int>> expected = {{1, 1}, {1, 2}, {2, 1}, {2, 2}, {3, 1}, {3, 2}};
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(region.interior[i].x, expected[i].first);
    EXPECT_EQ(region.interior[i].y, expected[i].second);
  }
}

TEST(RegionDecomposition, OnePixelRegionIsOneBoundaryPixel) {
  ImageGris image(5, 5);
  image.SetPixel(2, 2, 9);
  const FrequencyLabels labels = LabelByFrequency(image);
  RegionDecomposition decomposition(labels);
  RegionPixels region;
  // Level 0 covers 24 pixels and takes label 0, so the lone pixel is label 1. Its 3x3 block holds
  // other labels, so it is boundary.
  decomposition.Split(1, region);
  ASSERT_EQ(region.pixels.size(), 1u);
  EXPECT_TRUE(region.interior.empty());
  ASSERT_EQ(region.boundary.size(), 1u);
  EXPECT_EQ(region.boundary[0].x, 2);
  EXPECT_EQ(region.boundary[0].y, 2);
}

TEST(RegionDecomposition, ThinImagesHaveNoInterior) {
  // With a side under 3, every pixel touches the frame.
  for (const auto& size : std::vector<std::pair<int, int>>{{1, 1}, {1, 7}, {7, 1}, {2, 9}, {9, 2}, {2, 2}}) {
    ImageGris image(size.first, size.second);
    const FrequencyLabels labels = LabelByFrequency(image);
    RegionDecomposition decomposition(labels);
    RegionPixels region;
    decomposition.Split(0, region);
    EXPECT_TRUE(region.interior.empty()) << size.first << "x" << size.second;
    EXPECT_EQ(region.boundary.size(), static_cast<size_t>(size.first * size.second));
  }
}

TEST(RegionDecomposition, EveryPixelLandsInExactlyOneListInScanOrder) {
  std::mt19937 rng(777);
  for (int trial = 0; trial < 60; ++trial) {
    const int width = 1 + static_cast<int>(rng() % 10);
    const int height = 1 + static_cast<int>(rng() % 10);
    const auto image = RandomSegmentation(rng, width, height, 1 + static_cast<int>(rng() % 3));
    const FrequencyLabels labels = LabelByFrequency(*image);
    RegionDecomposition decomposition(labels);
    RegionPixels region;
    for (int label = 0; label < labels.count; ++label) {
      decomposition.Split(label, region);
      std::vector<Pixel> interior;
      std::vector<Pixel> boundary;
      for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
          if (labels.At(x, y) != label) continue;
          // The reference rule stops at the first neighbour with another label, and it visits
          // pixels in the same x-outer, y-inner order as Split.
          bool inside = x >= 1 && y >= 1 && x <= width - 2 && y <= height - 2;
          for (int dx = -1; inside && dx <= 1; ++dx) {
            for (int dy = -1; inside && dy <= 1; ++dy) inside = labels.At(x + dx, y + dy) == label;
          }
          (inside ? interior : boundary).push_back(Pixel{x, y});
        }
      }
      ASSERT_EQ(static_cast<int>(region.pixels.size()), labels.regionSizes[label]);
      ASSERT_EQ(region.interior.size(), interior.size());
      ASSERT_EQ(region.boundary.size(), boundary.size());
      // The region's first pixel in scan order has no region pixel to its left, so each region has
      // at least one boundary pixel.
      EXPECT_FALSE(region.boundary.empty());
      for (size_t i = 0; i < interior.size(); ++i) {
        EXPECT_EQ(region.interior[i].x, interior[i].x);
        EXPECT_EQ(region.interior[i].y, interior[i].y);
      }
      for (size_t i = 0; i < boundary.size(); ++i) {
        EXPECT_EQ(region.boundary[i].x, boundary[i].x);
        EXPECT_EQ(region.boundary[i].y, boundary[i].y);
      }
    }
  }
}

}  // namespace
