#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "support/images.h"
#include "support/reference_labels.h"
#include "support/test_support.h"

using korvane_test::CaptureOut;
using korvane_test::FloodFillLabels;
using korvane_test::FromRows;
using korvane_test::Random;
using korvane_test::Rows;
using korvane_test::ScratchDir;

namespace {

// The criterion written out directly from its definition: connected regions from a flood fill, one full scan
// per region for its single-precision sum and its squared error, and a count of equal areas by pairs.
double SlowQuality(const ImageGris& original, const ImageGris& segmentation) {
  const Rows labels = FloodFillLabels(segmentation);
  const int w = segmentation.GetLargeur(), h = segmentation.GetHauteur();
  int regions = 0;
  for (const auto& row : labels) {
    for (int v : row) regions = std::max(regions, v + 1);
  }
  std::vector<int> area(regions, 0);
  for (int x = 0; x < w; ++x) {
    for (int y = 0; y < h; ++y) ++area[labels[y][x]];
  }
  double total = 0.0;
  int pixels = 0;
  for (int i = 0; i < regions; ++i) {
    float sum = 0.0f;
    for (int x = 0; x < w; ++x) {
      for (int y = 0; y < h; ++y) {
        if (labels[y][x] == i) sum += static_cast<float>(original.GetPixel(x, y));
      }
    }
    const float mean = sum / static_cast<float>(area[i]);
    double error = 0.0;
    for (int x = 0; x < w; ++x) {
      for (int y = 0; y < h; ++y) {
        if (labels[y][x] != i) continue;
        const double d = original.GetPixel(x, y) - static_cast<double>(mean);
        error += d * d;
      }
    }
    int sameArea = 0;
    for (int j = 0; j < regions; ++j) sameArea += (area[j] == area[i]) ? 1 : 0;
    const double ratio = static_cast<double>(sameArea) / area[i];
    total += error / (1.0 + std::log(static_cast<double>(area[i]))) + ratio * ratio;
    pixels += area[i];
  }
  return total * std::sqrt(static_cast<double>(regions)) / (pixels * 10000.0);
}

TEST(CritereQualiteRegions, OneRegionOfFourPixels) {
  ScratchDir dir;
  auto segmentation = FromRows({{3, 3}, {3, 3}});
  auto original = FromRows({{0, 0}, {2, 2}});
  double q = 0.0;
  EXPECT_EQ(CaptureOut([&] { q = original->CritereQualiteRegions(*segmentation); }), "Nombre de classes : 1\n");
  const double term = 4.0 / (1.0 + std::log(4.0)) + 0.25 * 0.25;
  EXPECT_EQ(q, term / 40000.0);
  EXPECT_NEAR(q, 4.3468478e-5, 1e-12);
  EXPECT_EQ(std::cout.precision(), 20);
}

TEST(CritereQualiteRegions, TwoRegionsOfEqualArea) {
  ScratchDir dir;
  auto segmentation = FromRows({{0, 0}, {1, 1}});
  auto original = FromRows({{10, 20}, {30, 30}});
  double q = 0.0;
  EXPECT_EQ(CaptureOut([&] { q = original->CritereQualiteRegions(*segmentation); }), "Nombre de classes : 2\n");
  EXPECT_EQ(q, ((50.0 / (1.0 + std::log(2.0)) + 1.0) + 1.0) * std::sqrt(2.0) / 40000.0);
  EXPECT_NEAR(q, 0.0011147823, 1e-10);
}

TEST(CritereQualiteRegions, SeparatePatchesOfOneLevelAreSeparateRegions) {
  ScratchDir dir;
  auto segmentation = FromRows({{5, 0, 5, 0, 5, 0, 5, 0, 5, 0, 5, 0}});
  auto original = FromRows({{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}});
  EXPECT_EQ(CaptureOut([&] { original->CritereQualiteRegions(*segmentation); }), "Nombre de classes : 12\n");
}

TEST(CritereQualiteRegions, MatchesTheDefinitionOnSeededRandomImages) {
  ScratchDir dir;
  std::mt19937 rng(99);
  const int sizes[][2] = {{1, 1}, {5, 1}, {1, 6}, {9, 7}, {40, 31}, {64, 64}};
  for (const auto& size : sizes) {
    for (int levels : {1, 2, 3, 6}) {
      SCOPED_TRACE(testing::Message() << size[0] << "x" << size[1] << ", " << levels << " levels");
      auto segmentation = Random(rng, size[0], size[1], levels, 40);
      auto original = Random(rng, size[0], size[1], 256);
      double q = 0.0;
      CaptureOut([&] { q = original->CritereQualiteRegions(*segmentation); });
      EXPECT_EQ(q, SlowQuality(*original, *segmentation));
    }
  }
}

// A single region of 300 x 300 bright pixels: its single-precision sum rounds, so the value depends on the
// order of summation, which must be the whole-image scan.
TEST(CritereQualiteRegions, LargeRegionKeepsItsSinglePrecisionSumInScanOrder) {
  ScratchDir dir;
  std::mt19937 rng(5);
  ImageGris segmentation(300, 300);
  const auto noise = Random(rng, 300, 300, 56);
  const auto original =
      korvane_test::FromFunction(300, 300, [&noise](int x, int y) { return 200 + noise->GetPixel(x, y); });
  double q = 0.0;
  CaptureOut([&] { q = original->CritereQualiteRegions(segmentation); });
  EXPECT_EQ(q, SlowQuality(*original, segmentation));
}

// The plain form on a label map: every sum in single (region sums) or double (squared errors) precision over a
// whole-image scan in column order, as the criterion defines it.
double PlainQuality(const ImageGris& original, const Rows& labels) {
  const int w = static_cast<int>(labels[0].size()), h = static_cast<int>(labels.size());
  int regions = 0;
  for (const auto& row : labels) {
    for (int v : row) regions = std::max(regions, v + 1);
  }
  std::vector<int> area(regions, 0);
  std::vector<float> sum(regions, 0.0f);
  for (int x = 0; x < w; ++x) {
    for (int y = 0; y < h; ++y) {
      ++area[labels[y][x]];
      sum[labels[y][x]] += static_cast<float>(original.GetPixel(x, y));
    }
  }
  std::vector<double> error(regions, 0.0);
  for (int x = 0; x < w; ++x) {
    for (int y = 0; y < h; ++y) {
      const int i = labels[y][x];
      const double d = original.GetPixel(x, y) - static_cast<double>(sum[i] / static_cast<float>(area[i]));
      error[i] += d * d;
    }
  }
  std::vector<int> ofArea(w * h + 1, 0);
  for (int a : area) ++ofArea[a];
  double total = 0.0;
  for (int i = 0; i < regions; ++i) {
    const double ratio = static_cast<double>(ofArea[area[i]]) / area[i];
    total += error[i] / (1.0 + std::log(static_cast<double>(area[i]))) + ratio * ratio;
  }
  return total * std::sqrt(static_cast<double>(regions)) / (static_cast<double>(w) * h * 10000.0);
}

// Noise of a few levels (many small regions, summed in any order) and bright regions around the area up to which
// a single-precision sum of grey levels stays exact (65793 pixels); past it, only the column order gives the bits.
TEST(CritereQualiteRegions, MatchesThePlainFormOnNoiseAndAroundTheExactSumArea) {
  ScratchDir dir;
  std::mt19937 rng(7);
  const struct {
    int width, height, levels, step, lowestGrey, greyLevels;
  } cases[] = {{300, 200, 4, 60, 200, 56}, {263, 251, 2, 200, 200, 56}, {257, 256, 1, 1, 254, 2},
               {264, 250, 1, 1, 254, 2},   {300, 300, 1, 1, 250, 6},    {66000, 1, 1, 1, 254, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << ", " << c.levels << " levels");
    auto segmentation = RandomGrey(rng, c.width, c.height, c.levels, c.step);
    auto original = RandomGrey(rng, c.width, c.height, c.greyLevels);
    for (int x = 0; x < c.width; ++x) {
      for (int y = 0; y < c.height; ++y) original->SetPixel(x, y, c.lowestGrey + original->GetPixel(x, y));
    }
    double q = 0.0;
    CaptureOut([&] { q = original->CritereQualiteRegions(*segmentation); });
    EXPECT_EQ(q, PlainQuality(*original, FloodFillLabels(*segmentation)));
  }
}

TEST(CritereQualiteRegions, SmallerOriginalReadsZeroOutsideIt) {
  ScratchDir dir;
  auto segmentation = FromRows({{1, 1, 1, 1}});
  auto original = FromRows({{8, 8}});
  auto padded = FromRows({{8, 8, 0, 0}});
  double small = 0.0, full = 0.0;
  CaptureOut([&] {
    small = original->CritereQualiteRegions(*segmentation);
    full = padded->CritereQualiteRegions(*segmentation);
  });
  EXPECT_EQ(small, full);
}

TEST(CritereQualiteRegionsDeath, EmptySegmentationIsRefused) {
  ScratchDir dir;
  ImageGris segmentation(0, 3);  // rows present: a zero-row image at process end looks leaked to the sanitizer
  ImageGris original(2, 2);
  EXPECT_EXIT(original.CritereQualiteRegions(segmentation), testing::ExitedWithCode(1),
              "^CritereQualiteRegions: segmentation vide\\.\\.\\.\n$");
}

}  // namespace
