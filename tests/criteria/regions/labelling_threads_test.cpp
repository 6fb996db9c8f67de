// The in-memory labelling and the region-count quality criterion give the same labels and bits for every thread
// count: the rows are labelled in bands, joined across the band borders and numbered in the order of the
// regions' first pixels. The scenes are at least 2^16 pixels (smaller images are labelled in one band) and most
// have regions that cross many band borders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "support/images.h"
#include "support/reference_labels.h"
#include "support/test_support.h"
#include "support/thread_scope.h"
#include <korvane/base/failure.h>
#include <korvane/base/thread_count.h>
#include <korvane/criteria/regions/labelling.h>
#include <korvane/criteria/regions/quality_evaluation.h>
#include <korvane/criteria/regions/region_labels.h>
#include <korvane/criteria/regions/region_operations.h>
#include <korvane/criteria/regions/region_quality.h>
#include <korvane/image/image_gris.h>

namespace {

using korvane_test::Bits;
using korvane_test::FromFunction;
using korvane_test::Rows;

struct Scene {
  std::string name;
  int width;
  int height;
  std::function<int(int, int)> level;  // built once per scene, so it may hold its own random draws
};

// Square rings of level 1 and 0 in turn, each ring of level 0 broken by a door of level 1 at the bottom and the
// top in turn: one region of level 1 that winds across every band border many times and is joined only far
// from where it starts, and one region of level 0 per ring.
int Rings(int x, int y, int width, int height) {
  const int ring = std::min({x, y, width - 1 - x, height - 1 - y});
  if (ring % 2 == 0) return 1;
  const int doorRow = (ring / 2) % 2 == 0 ? height - 1 - ring : ring;
  return x == width / 2 && y == doorRow ? 1 : 0;
}

// A snake of level 1 down one column and up the next but one, joined at the bottom and top in turn; the columns
// between are separate regions of level 0 that each cross every band.
int Snake(int x, int y, int height) {
  switch (x % 4) {
    case 1:
      return y == height - 1 ? 1 : 0;
    case 3:
      return y == 0 ? 1 : 0;
    default:
      return 1;
  }
}

std::vector<Scene> Scenes() {
  // Levels drawn in the order the builder visits the pixels (row by row).
  auto noise = [](int seed, int levels) {
    auto rng = std::make_shared<std::mt19937>(seed);
    return [rng, levels](int, int) { return std::uniform_int_distribution<int>(0, levels - 1)(*rng) * 40; };
  };
  return {
      {"noise of 4 levels", 300, 300, noise(1, 4)},
      {"noise of 2 levels (regions that percolate)", 400, 200, noise(2, 2)},
      {"rows of alternate levels", 256, 256, [](int, int y) { return y % 2; }},
      {"columns of alternate levels", 256, 256, [](int x, int) { return x % 2; }},
      {"diagonals", 300, 300, [](int x, int y) { return (x + 2 * y) / 3 % 3; }},
      {"one level", 300, 300, [](int, int) { return 7; }},
      {"rings joined by doors", 301, 257, [](int x, int y) { return Rings(x, y, 301, 257); }},
      {"snake in short bands", 3001, 23, [](int x, int y) { return Snake(x, y, 23); }},
      {"noise in bands of a few rows", 4000, 20, noise(3, 3)},
      {"one row", 70000, 1, noise(4, 3)},
      {"one column", 1, 70000, noise(5, 3)},
      // Every diagonal begins at the top or the left side and meets others only where they cross, bands later:
      // regions begun apart in one band are joined in another, and the joined roots must not be numbered.
      {"crossing diagonals", 300, 300, [](int x, int y) { return (x + y) % 23 == 0 || (x - y + 299) % 23 == 0; }},
      // Rows of two and three pixels: the first has no inner pixel, the second one per row.
      {"two columns", 2, 40000, noise(6, 2)},
      {"three columns", 3, 30000, noise(7, 2)},
  };
}

// The flood-fill labels of `scene`, row-major, and their count.
std::vector<int> FloodFill(const Scene& scene, const ImageGris& image, int& regions) {
  const Rows expected = korvane_test::FloodFillLabels(image);
  std::vector<int> flat;
  regions = 0;
  for (const Rows::value_type& row : expected) {
    flat.insert(flat.end(), row.begin(), row.end());
    for (int label : row) regions = std::max(regions, label + 1);
  }
  EXPECT_EQ(flat.size(), static_cast<size_t>(scene.width) * static_cast<size_t>(scene.height));
  return flat;
}

TEST(LabellingThreads, EveryCountGivesTheFloodFillLabels) {
  for (const Scene& scene : Scenes()) {
    SCOPED_TRACE(scene.name);
    const auto image = FromFunction(scene.width, scene.height, scene.level);
    int regions = 0;
    const std::vector<int> flat = FloodFill(scene, *image, regions);
    for (int threads : korvane_test::kCheckedThreadCounts) {
      SCOPED_TRACE(testing::Message() << threads << " threads");
      const korvane_test::ScopedThreadCount scope(threads);
      int count = -1;
      ASSERT_EQ(korvane::ConnectedRegionLabels(*image, count), flat);
      EXPECT_EQ(count, regions);
      const korvane::RegionLabels map = korvane::LabelRegions(*image);
      EXPECT_EQ(map.labels, flat);
      EXPECT_EQ(map.regions, regions);
    }
  }
}

// As many threads as the library takes: low images get bands of one row, where every row is a border and the
// regions of a band begin in its only row; tall ones get many bands.
TEST(LabellingThreads, BandsOfOneRowGiveTheFloodFillLabels) {
  const korvane_test::ScopedThreadCount scope(korvane::kThreadLimit);
  for (const Scene& scene : Scenes()) {
    SCOPED_TRACE(scene.name);
    const auto image = FromFunction(scene.width, scene.height, scene.level);
    int regions = 0;
    const std::vector<int> flat = FloodFill(scene, *image, regions);
    int count = -1;
    ASSERT_EQ(korvane::ConnectedRegionLabels(*image, count), flat);
    EXPECT_EQ(count, regions);
  }
}

TEST(RegionQualityThreads, EveryCountGivesTheSameBits) {
  // Bright grey levels: the single-precision sum of a region of more than about 74000 pixels rounds, so its
  // order of summation shows in the bits.
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> grey(200, 255);
  for (const Scene& scene : Scenes()) {
    SCOPED_TRACE(scene.name);
    const auto segmentation = FromFunction(scene.width, scene.height, scene.level);
    const auto original = FromFunction(scene.width, scene.height, [&](int, int) { return grey(rng); });
    korvane::RegionQualityReport first;
    for (int threads : korvane_test::kCheckedThreadCounts) {
      SCOPED_TRACE(testing::Message() << threads << " threads");
      const korvane_test::ScopedThreadCount scope(threads);
      const korvane::RegionQualityReport report = korvane::EvaluateRegionQuality(*original, *segmentation);
      if (threads == korvane_test::kCheckedThreadCounts[0]) {
        first = report;
        continue;
      }
      EXPECT_EQ(Bits(report.value), Bits(first.value));
      EXPECT_EQ(report.regions, first.regions);
      EXPECT_EQ(report.areas, first.areas);
      ASSERT_EQ(report.squaredErrors.size(), first.squaredErrors.size());
      for (size_t i = 0; i < report.squaredErrors.size(); ++i) {
        ASSERT_EQ(Bits(report.squaredErrors[i]), Bits(first.squaredErrors[i])) << "region " << i;
        ASSERT_EQ(Bits(report.terms[i]), Bits(first.terms[i])) << "region " << i;
      }
    }
  }
}

// The regions are shared out among the threads by ranges of labels, which suits labels in scan order; any other
// numbering must give the same figures, region by region.
TEST(RegionQualityThreads, LabelsInAnyOrderGiveTheSameFigures) {
  const int width = 300, height = 240;
  std::mt19937 rng(3);
  std::uniform_int_distribution<int> grey(200, 255);
  const auto original = FromFunction(width, height, [&](int, int) { return grey(rng); });
  const auto segmentation = FromFunction(width, height, [&](int x, int y) { return (x / 7 + y / 5) % 3; });
  int regions = 0;
  const std::vector<int> labels = korvane::ConnectedRegionLabels(*segmentation, regions);
  std::vector<int> reversed(labels.size());
  for (size_t p = 0; p < labels.size(); ++p) reversed[p] = regions - 1 - labels[p];
  const korvane_test::ScopedThreadCount one(1);
  const korvane::RegionQualityReport expected = korvane::EvaluateRegionQuality(*original, labels, width, height);
  for (int threads : korvane_test::kCheckedThreadCounts) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    const korvane_test::ScopedThreadCount scope(threads);
    const korvane::RegionQualityReport report = korvane::EvaluateRegionQuality(*original, reversed, width, height);
    ASSERT_EQ(report.regions, regions);
    for (int i = 0; i < regions; ++i) {
      const int j = regions - 1 - i;
      ASSERT_EQ(report.areas[j], expected.areas[i]) << "region " << i;
      ASSERT_EQ(Bits(report.squaredErrors[j]), Bits(expected.squaredErrors[i])) << "region " << i;
      ASSERT_EQ(Bits(report.terms[j]), Bits(expected.terms[i])) << "region " << i;
    }
  }
}

// Labels of every integer type, wide enough that labels differ only in their high bits, split into the same pieces
// as their 8-bit levels: the same regions in the same order, and the same bits, on every thread count.
template <typename Label>
void ExpectWideLabelsGiveTheByteBits(const Scene& scene, const std::vector<uint8_t>& grey,
                                     const std::vector<uint8_t>& levels, Label (*wide)(uint8_t)) {
  std::vector<Label> labels(levels.size());
  std::transform(levels.begin(), levels.end(), labels.begin(), wide);
  const korvane::GreyView image{grey.data(), scene.width, scene.height, scene.width};
  const korvane::GreyView bytes{levels.data(), scene.width, scene.height, scene.width};
  const korvane::ImageView<Label> view{labels.data(), scene.width, scene.height, scene.width};
  const korvane::RegionQualityReport expected = korvane::RegionQuality(image, bytes, 1);
  for (int threads : korvane_test::kCheckedThreadCounts) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    const korvane::RegionQualityReport report = korvane::RegionQuality(image, view, threads);
    ASSERT_EQ(report.regions, expected.regions);
    EXPECT_EQ(report.areas, expected.areas);
    EXPECT_EQ(Bits(report.value), Bits(expected.value));
    for (size_t i = 0; i < report.terms.size(); ++i) ASSERT_EQ(Bits(report.terms[i]), Bits(expected.terms[i]));
  }
}

TEST(RegionQualityThreads, LabelsOfEveryIntegerTypeGiveTheBitsOfTheirLevels) {
  std::mt19937 rng(17);
  std::uniform_int_distribution<int> grey(0, 255);
  for (const Scene& scene : Scenes()) {
    SCOPED_TRACE(scene.name);
    std::vector<uint8_t> levels, original;
    for (int y = 0; y < scene.height; ++y) {
      for (int x = 0; x < scene.width; ++x) {
        levels.push_back(static_cast<uint8_t>(scene.level(x, y)));
        original.push_back(static_cast<uint8_t>(grey(rng)));
      }
    }
    ExpectWideLabelsGiveTheByteBits<int8_t>(scene, original, levels,
                                            [](uint8_t v) { return static_cast<int8_t>(v ^ 0x80); });
    ExpectWideLabelsGiveTheByteBits<uint16_t>(scene, original, levels,
                                              [](uint8_t v) { return static_cast<uint16_t>(v << 8); });
    ExpectWideLabelsGiveTheByteBits<int32_t>(
        scene, original, levels, [](uint8_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v) << 24); });
    ExpectWideLabelsGiveTheByteBits<uint64_t>(scene, original, levels, [](uint8_t v) {
      return static_cast<uint64_t>((static_cast<uint64_t>(v) << 56) | 0x123456789U);
    });
  }
}

TEST(RegionQualityOfLabels, AnEmptyMapIsRefused) {
  const std::vector<uint8_t> grey(4, 0);
  const std::vector<int64_t> none;
  const korvane::GreyView image{grey.data(), 2, 2, 2};
  EXPECT_THROW(korvane::RegionQuality(image, korvane::ImageView<int64_t>{none.data(), 0, 3, 0}), korvane::Failure);
}

}  // namespace
