// The contrast criterion evaluated block by block equals the whole image in memory to the last bit, whatever the
// tiles (smaller and larger than the window, not dividing the image), the window and the labels; the steps refuse
// what they cannot use.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "support/exit_guard.h"
#include "support/test_support.h"
#include <korvane/base/failure.h>
#include <korvane/criteria/contrast/contrast_report.h>
#include <korvane/criteria/contrast/tiled_contrast.h>
#include <korvane/image/image_gris.h>

namespace {

using korvane_test::Bits;

// One image as two row-major planes of W*H entries each, indexed y * W + x, for both the grey
// levels and the labels.
struct Scene {
  int W = 0, H = 0;
  std::vector<uint8_t> grey;
  std::vector<int64_t> labels;
};

// Grey noise over smooth steps; labels as pixel noise over `levels` values, or blocks of random sides whose values
// are spread over the int64 range.
Scene RandomScene(std::mt19937& random, int W, int H, int levels, bool blocks) {
  // Both planes are sized W * H before filling, with the product taken in size_t so that it cannot
  // overflow int.
  Scene s{W, H, std::vector<uint8_t>(static_cast<size_t>(W) * H), std::vector<int64_t>(static_cast<size_t>(W) * H)};
  // Block sides are drawn once per scene (1 to 9 each), so every block of one scene has the same
  // size.
  const int bw = 1 + static_cast<int>(random() % 9), bh = 1 + static_cast<int>(random() % 9);
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      const size_t p = static_cast<size_t>(y) * W + x;
      // Row of blocks times 1000 plus column of blocks: distinct while an image has fewer than
      // 1000 block columns. For example, with bw = 3 and bh = 2, pixel (7, 5) falls in block 2 *
      // 1000 + 2 = 2002.
      const int64_t block = (y / bh) * 1000 + x / bw;
      // The block mode calls random() only for the grey level, the pixel mode twice per pixel, so
      // the two modes consume the generator differently. Block example: levels = 5 and block 2002
      // give 2002 * 7919 = 15853838, % 5 = 3, and 3 * 1000003 - 5000000 = -1999991, a negative
      // label.
      s.labels[p] = blocks ? (block * 7919 % levels) * 1000003 - 5000000 : static_cast<int64_t>(random() % levels);
      // The ramp (x * 3 + y) % 200 is at most 199 and the noise at most 55, so the sum fits a
      // byte.
      s.grey[p] = static_cast<uint8_t>(std::min<unsigned>(255, (x * 3 + y) % 200 + random() % 56));
    }
  }
  return s;
}

// Dimensions come from the segmentation, and the original is read at the same coordinates. Pushing
// y outer and x inner gives the same y * W + x order as RandomScene.
Scene FromImages(const ImageGris& original, const ImageGris& segmentation) {
  Scene s{segmentation.GetLargeur(), segmentation.GetHauteur(), {}, {}};
  for (int y = 0; y < s.H; ++y) {
    for (int x = 0; x < s.W; ++x) {
      s.grey.push_back(static_cast<uint8_t>(original.GetPixel(x, y)));
      s.labels.push_back(segmentation.GetPixel(x, y));
    }
  }
  return s;
}

// Whole-image evaluation with both strides equal to W, because a Scene's rows are contiguous; only
// the report's value is kept.
double InMemory(const Scene& s, int w) {
  return korvane::EvaluateContrast(s.grey.data(), s.W, s.labels.data(), s.W, s.W, s.H, w).value;
}

// Evaluates through a reader callback, so the evaluator only ever sees the rectangles it asks for.
// The default of 0 threads is passed through unchanged.
double Tiled(const Scene& s, int w, int tile, int threads = 0) {
  // Copies a requested rectangle into buffers packed at stride width. The lambda captures the
  // scene by reference and does no bounds check, so it relies on the evaluator asking only for
  // rectangles inside W x H.
  const korvane::BlockReader read = [&s](int x0, int y0, int width, int height, uint8_t* grey, int64_t* labels) {
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const size_t from = static_cast<size_t>(y0 + y) * s.W + x0 + x;
        grey[static_cast<size_t>(y) * width + x] = s.grey[from];
        labels[static_cast<size_t>(y) * width + x] = s.labels[from];
      }
    }
  };
  return korvane::EvaluateContrastTiled(read, s.W, s.H, w, tile, threads);
}

// Values are compared as raw bits, so any change in the order of floating additions between the
// tiled and the whole paths fails the test.
TEST(TiledContrast, EqualsTheWholeImageForEveryTiling) {
  std::mt19937 random(19);
  struct Case {
    int W, H, levels;
    bool blocks;
  };
  // Single-column, single-row and 2 x 2 images make most windows and tiles larger than the image.
  const Case cases[] = {{23, 17, 3, false}, {40, 31, 5, true}, {64, 50, 300, true}, {9, 45, 2, false},
                        {1, 30, 4, false},  {30, 1, 4, true},  {2, 2, 2, false}};
  for (const Case& c : cases) {
    const Scene scene = RandomScene(random, c.W, c.H, c.levels, c.blocks);
    for (const int w : {1, 2, 3, 4, 7, 15}) {
      const uint64_t whole = Bits(InMemory(scene, w));
      // Tiles of 1, smaller than most windows, sizes that divide no image side, and 1000, larger
      // than every image.
      for (const int tile : {1, 2, 3, 5, 7, 16, 37, 1000}) {
        EXPECT_EQ(Bits(Tiled(scene, w, tile)), whole) << c.W << "x" << c.H << " w=" << w << " tile=" << tile;
      }
    }
  }
}

TEST(TiledContrast, EqualsTheWholeImageOnABundledSample) {
  const ImageGris original(korvane_test::ExamplePath("camera.bmp").c_str());
  const ImageGris segmentation(korvane_test::ExamplePath("camera_otsu4.bmp").c_str());
  const Scene scene = FromImages(original, segmentation);
  for (const int w : {3, 7}) {
    const uint64_t whole = Bits(InMemory(scene, w));
    for (const int tile : {64, 100}) {
      // Each tiling also runs on 1 and 3 threads, so the split across threads must not change the
      // bits either.
      for (const int threads : {1, 3}) EXPECT_EQ(Bits(Tiled(scene, w, tile, threads)), whole) << w << " " << tile;
    }
  }
}

// The census does not depend on how the image is cut or in which order the parts are merged.
TEST(TiledContrast, CensusOfPartsIsTheCensusOfTheWhole) {
  std::mt19937 random(5);
  const Scene s = RandomScene(random, 20, 16, 6, false);
  const korvane::LabelCensus whole = korvane::CensusOfBlock(s.grey.data(), s.W, s.labels.data(), s.W, s.W, s.H);
  // Offset of row 7, the first row of the bottom part; the two parts split the 16 rows as 7 and 9.
  const size_t half = static_cast<size_t>(s.W) * 7;
  const korvane::LabelCensus top = korvane::CensusOfBlock(s.grey.data(), s.W, s.labels.data(), s.W, s.W, 7);
  const korvane::LabelCensus bottom =
      korvane::CensusOfBlock(s.grey.data() + half, s.W, s.labels.data() + half, s.W, s.W, s.H - 7);
  // Merging in both orders must give identical value lists, counts and maximum grey.
  for (const korvane::LabelCensus& merged : {korvane::MergeCensus(top, bottom), korvane::MergeCensus(bottom, top)}) {
    EXPECT_EQ(merged.values, whole.values);
    EXPECT_EQ(merged.counts, whole.counts);
    EXPECT_EQ(merged.maxGrey, whole.maxGrey);
  }
  const korvane::LabelRanks ranks = korvane::RankCensus(whole);
  // The ranks' sizes must be non-increasing.
  for (size_t r = 1; r < ranks.sizes.size(); ++r) EXPECT_GE(ranks.sizes[r - 1], ranks.sizes[r]);
}

TEST(TiledContrast, StepsRefuseWhatTheyCannotUse) {
  // Refusals are thrown instead of ending the process, so FailureOf can catch them and the test
  // can go on.
  const korvane::ScopedFailureMode mode(korvane::FailureMode::Throw);
  std::mt19937 random(8);
  const Scene s = RandomScene(random, 12, 10, 3, false);
  const korvane::LabelRanks ranks =
      korvane::RankCensus(korvane::CensusOfBlock(s.grey.data(), s.W, s.labels.data(), s.W, s.W, s.H));
  std::vector<int32_t> r(120);
  std::vector<uint8_t> a(120), b(120), c(120);
  const korvane::BlockOutput out{r.data(), a.data(), b.data(), c.data(), 10};
  // A core at (4, 0) with window 7 needs columns from 1: a block from column 2 is refused.
  const korvane::BlockGeometry tooNarrow{12, 10, 2, 0, 10, 10, 4, 0, 2, 10};
  EXPECT_TRUE(korvane_test::FailureOf([&] {
                // Both pointers are moved 2 columns, so the block's first column is image column
                // 2.
                korvane::ComputeBlockMaxima(ranks, s.grey.data() + 2, s.W, s.labels.data() + 2, s.W, tooNarrow, 7, 1,
                                            out);
              }).has_value());
  // A block 13 columns wide on a 12-column image.
  const korvane::BlockGeometry outside{12, 10, 0, 0, 13, 10, 0, 0, 12, 10};
  EXPECT_TRUE(korvane_test::FailureOf([&] {
                korvane::ComputeBlockMaxima(ranks, s.grey.data(), s.W, s.labels.data(), s.W, outside, 3, 1, out);
              }).has_value());
  std::vector<int64_t> unknown = s.labels;
  unknown[5] = 99;  // a value the census never saw
  const korvane::BlockGeometry whole{12, 10, 0, 0, 12, 10, 0, 0, 12, 10};
  EXPECT_TRUE(korvane_test::FailureOf([&] {
                korvane::ComputeBlockMaxima(ranks, s.grey.data(), s.W, unknown.data(), s.W, whole, 3, 1, out);
              }).has_value());
  korvane::OrderedContrastSums sums(ranks);
  // A valid pass fills r, a, b and c for the following AddColumns calls.
  korvane::ComputeBlockMaxima(ranks, s.grey.data(), s.W, s.labels.data(), s.W, whole, 3, 1, out);
  EXPECT_TRUE(korvane_test::FailureOf([&] { (void)sums.Value(12); }).has_value());  // no pass yet
  sums.AddColumns(1, r.data(), a.data(), b.data(), c.data(), 12, 10);
  EXPECT_TRUE(korvane_test::FailureOf([&] {
                sums.AddColumns(0, r.data(), a.data(), b.data(), c.data(), 12, 10);
              }).has_value());  // the interior pass after the boundary pass
  r[3] = 3;                     // beyond the three ranks
  EXPECT_TRUE(
      korvane_test::FailureOf([&] { sums.AddColumns(1, r.data(), a.data(), b.data(), c.data(), 12, 10); }).has_value());
  // A tile of 0 and a window of 0 are both refused.
  EXPECT_TRUE(korvane_test::FailureOf([&] { (void)Tiled(s, 3, 0); }).has_value());
  EXPECT_TRUE(korvane_test::FailureOf([&] { (void)Tiled(s, 0, 4); }).has_value());
}

}  // namespace
