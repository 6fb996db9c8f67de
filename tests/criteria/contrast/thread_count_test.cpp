// The number of worker threads changes nothing: EvaluateContrast (value, table, maps, label map) and
// EvaluateByteLabelContrast give the same bits for 1, 2 and 3 threads and for the default, on the bundled samples
// and on random 8-bit label maps large enough to be split between threads.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "support/region_tables.h"
#include "support/test_support.h"
#include <korvane/criteria/contrast/byte_label_contrast.h>
#include <korvane/criteria/contrast/contrast_report.h>
#include <korvane/image/image_gris.h>

namespace {

using korvane::ContrastOptions;
using korvane::ContrastReport;
using korvane_test::Bits;

// A W x H case of 8-bit labels; rows `stride` bytes apart (wider than W when padded), padding filled with values
// that must not be read.
struct ByteCase {
  int W = 0, H = 0, stride = 0;
  std::vector<uint8_t> labels, grey;
};

ByteCase FromImages(const ImageGris& segmentation, const ImageGris& original, int padding) {
  ByteCase c;
  c.W = segmentation.GetLargeur();
  c.H = segmentation.GetHauteur();
  c.stride = c.W + padding;
  c.labels.assign(static_cast<size_t>(c.stride) * c.H, 77);
  c.grey.assign(static_cast<size_t>(c.stride) * c.H, 255);
  for (int y = 0; y < c.H; ++y)
    for (int x = 0; x < c.W; ++x) {
      c.labels[static_cast<size_t>(y) * c.stride + x] = static_cast<uint8_t>(segmentation.GetPixel(x, y));
      c.grey[static_cast<size_t>(y) * c.stride + x] = static_cast<uint8_t>(original.GetPixel(x, y));
    }
  return c;
}

// Pixel noise over `levels` labels, or blocks of 1 to 8 pixels a side, over random grey levels.
ByteCase RandomCase(std::mt19937& random, int W, int H, int levels, bool blocks, int padding) {
  ByteCase c{W, H, W + padding, std::vector<uint8_t>(static_cast<size_t>(W + padding) * H, 9),
             std::vector<uint8_t>(static_cast<size_t>(W + padding) * H, 0)};
  const int bw = 1 + static_cast<int>(random() % 8), bh = 1 + static_cast<int>(random() % 8);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const size_t p = static_cast<size_t>(y) * c.stride + x;
      const int block = (y / bh) * 7 + x / bw;
      c.labels[p] = static_cast<uint8_t>(blocks ? block * 37 % levels : static_cast<int>(random() % levels));
      c.grey[p] = static_cast<uint8_t>(random() % 256);
    }
  return c;
}

ContrastReport FullReport(const ByteCase& c, int w, int threads) {
  std::vector<int64_t> labels(static_cast<size_t>(c.W) * c.H);
  for (int y = 0; y < c.H; ++y)
    for (int x = 0; x < c.W; ++x)
      labels[static_cast<size_t>(y) * c.W + x] = c.labels[static_cast<size_t>(y) * c.stride + x];
  ContrastOptions options;
  options.regions = options.maps = options.labelMap = true;
  options.threads = threads;
  return korvane::EvaluateContrast(c.grey.data(), c.stride, labels.data(), c.W, c.W, c.H, w, options);
}

void ExpectSameReport(const ContrastReport& a, const ContrastReport& b) {
  EXPECT_EQ(Bits(a.value), Bits(b.value));
  korvane_test::ExpectSameRegions(a.regions, b.regions);
  EXPECT_EQ(a.internalMap, b.internalMap);
  EXPECT_EQ(a.externalMap, b.externalMap);
  EXPECT_EQ(a.paddedLabels, b.paddedLabels);
}

// One thread is the reference; 2, 3 and the default must give its bits, through both entry points.
void ExpectSameForEveryThreadCount(const ByteCase& c, int w) {
  const ContrastReport one = FullReport(c, w, 1);
  for (int threads : {0, 1, 2, 3}) {
    SCOPED_TRACE(testing::Message() << "threads = " << threads);
    if (threads > 1) ExpectSameReport(FullReport(c, w, threads), one);
    const double bytes =
        korvane::EvaluateByteLabelContrast(c.grey.data(), c.stride, c.labels.data(), c.stride, c.W, c.H, w, threads);
    EXPECT_EQ(Bits(bytes), Bits(one.value));
  }
}

TEST(ThreadCount, BundledSamplesGiveTheSameBits) {
  const struct {
    const char* original;
    const char* segmentation;
  } pairs[] = {{"camera.bmp", "camera_slic.bmp"},
               {"cell.bmp", "cell_otsu4.bmp"},
               {"grass.bmp", "grass_otsu2.bmp"},
               {"coins.bmp", "coins_slic.bmp"}};
  for (const auto& pair : pairs) {
    const ImageGris original(korvane_test::ExamplePath(pair.original).c_str());
    const ImageGris segmentation(korvane_test::ExamplePath(pair.segmentation).c_str());
    const ByteCase c = FromImages(segmentation, original, 5);
    for (int w : {3, 15}) {  // the column by column and the region by region analyses
      SCOPED_TRACE(testing::Message() << pair.segmentation << ", w = " << w);
      ExpectSameForEveryThreadCount(c, w);
    }
  }
}

TEST(ThreadCount, RandomLabelMapsGiveTheSameBits) {
  std::mt19937 random(2027);
  const struct {
    int W, H, levels;
    bool blocks;
    int padding;
  } shapes[] = {{300, 250, 2, false, 0}, {257, 263, 256, false, 3}, {401, 180, 40, true, 1}, {1031, 70, 7, true, 0}};
  for (const auto& shape : shapes) {
    const ByteCase c = RandomCase(random, shape.W, shape.H, shape.levels, shape.blocks, shape.padding);
    for (int w : {2, 5, 9}) {
      SCOPED_TRACE(testing::Message() << shape.W << " x " << shape.H << ", " << shape.levels << " levels, w = " << w);
      ExpectSameForEveryThreadCount(c, w);
    }
  }
}

}  // namespace
