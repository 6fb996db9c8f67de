// The library's criterion (the fast evaluation) against the straightforward one kept in tests/support: the same
// value to the last bit and the same "toto.bmp" bytes, on random and real inputs, and from the built tool.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "support/exit_guard.h"
#include "support/images.h"
#include "support/straightforward_korvane.h"
#include "support/test_support.h"
#include <korvane/criteria/contrast/korvane_core.h>
#include <korvane/criteria/contrast/korvane_fast.h>
#include <korvane/image/image_gris.h>

namespace {

using korvane_test::ScratchDir;

using korvane_test::Bits;
using korvane_test::Printed;

// Row-major grey levels of the W x H top-left part of an image.
std::vector<unsigned char> GreyOf(const ImageGris& original, int W, int H) {
  std::vector<unsigned char> grey(static_cast<size_t>(W) * H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      grey[static_cast<size_t>(y) * W + x] = static_cast<unsigned char>(original.GetPixel(x, y));
  return grey;
}

// Both evaluations in the current directory; their values and label map files must agree exactly.
void ExpectSame(const ImageGris& segmentation, const std::vector<unsigned char>& grey, int w) {
  const double slow = korvane_test::StraightforwardKorvane(segmentation, grey, w, "slow.bmp");
  const double fast = korvane::KorvaneCriterion(segmentation, grey, w, "fast.bmp");
  ASSERT_EQ(Bits(fast), Bits(slow)) << Printed(fast) << " vs " << Printed(slow);
  ASSERT_EQ(korvane_test::ReadFileBytes("fast.bmp"), korvane_test::ReadFileBytes("slow.bmp"));
}

// Segmentations of several characters over a W x H grid: pixel noise (many one-pixel regions), rectangles
// painted over each other (blobs touching the border), a single level, and 256 levels.
std::unique_ptr<ImageGris> RandomSegmentation(std::mt19937& random, int W, int H, int style) {
  std::uniform_int_distribution<int> level(0, 255), px(0, W - 1), py(0, H - 1);
  const int levels = 1 + static_cast<int>(random() % 5);
  std::vector<int> palette(levels);
  for (int& v : palette) v = level(random);
  switch (style) {
    case 0:
      return korvane_test::FromFunction(W, H, [&](int, int) { return palette[random() % levels]; });
    case 1: {
      auto seg = korvane_test::Filled(W, H, 0);
      for (int n = 0; n < 6; ++n) {
        const int x0 = px(random), x1 = px(random), y0 = py(random), y1 = py(random);
        const int v = palette[random() % levels];
        for (int y = std::min(y0, y1); y <= std::max(y0, y1); ++y)
          for (int x = std::min(x0, x1); x <= std::max(x0, x1); ++x) seg->SetPixel(x, y, v);
      }
      return seg;
    }
    case 2:
      return korvane_test::Filled(W, H, palette[0]);
    default:
      return korvane_test::FromFunction(W, H, [](int x, int y) { return (x * 7 + y * 13 + (x * y) % 5) % 256; });
  }
}

TEST(FastEqualsStraightforward, RandomInputsOfManyShapesAndWindows) {
  ScratchDir scratch;
  std::mt19937 random(4242);
  for (int trial = 0; trial < 160; ++trial) {
    const int W = 1 + static_cast<int>(random() % 19);
    const int H = 1 + static_cast<int>(random() % 19);
    const std::unique_ptr<ImageGris> seg = RandomSegmentation(random, W, H, trial % 4);
    std::vector<unsigned char> grey(static_cast<size_t>(W) * H);
    const int range = trial % 5 == 0 ? 2 : 256;  // range 2: regions whose largest grey level is 0 or 1
    for (auto& g : grey) g = static_cast<unsigned char>(random() % range);
    // Odd and even windows, w = 1, and windows larger than the image.
    const int w = trial % 6 == 0 ? 1 : 1 + static_cast<int>(random() % (trial % 3 == 0 ? 45 : 10));
    SCOPED_TRACE(testing::Message() << "trial " << trial << ": " << W << " x " << H << ", w = " << w);
    ExpectSame(*seg, grey, w);
  }
}

TEST(FastEqualsStraightforward, BundledPhotographsAndSegmentations) {
  ScratchDir scratch;
  const struct {
    const char* original;
    const char* segmentation;
  } pairs[] = {{"camera.bmp", "camera_slic.bmp"},
               {"coins.bmp", "coins_otsu4.bmp"},
               {"mosaic.bmp", "mosaic_truth.bmp"},
               {"cell.bmp", "cell_otsu2.bmp"}};
  for (const auto& pair : pairs) {
    const ImageGris original(korvane_test::ExamplePath(pair.original).c_str());
    const ImageGris segmentation(korvane_test::ExamplePath(pair.segmentation).c_str());
    const std::vector<unsigned char> grey = GreyOf(original, segmentation.GetLargeur(), segmentation.GetHauteur());
    for (int w : {1, 2, 3, 6, 7}) {
      SCOPED_TRACE(testing::Message() << pair.segmentation << ", w = " << w);
      ExpectSame(segmentation, grey, w);
    }
  }
}

TEST(FastEqualsStraightforward, TheResultDoesNotDependOnTheNumberOfThreads) {
  ScratchDir scratch;
  std::mt19937 random(77);
  const std::unique_ptr<ImageGris> seg = RandomSegmentation(random, 331, 257, 1);
  std::vector<unsigned char> grey(331 * 257);
  for (auto& g : grey) g = static_cast<unsigned char>(random() % 256);
  const korvane::GreyRows rows{grey.data(), 331};
  for (int w : {3, 8, 15}) {
    const double one = korvane::KorvaneFast(*seg, rows, w, "one.bmp", 1);
    for (int threads : {2, 3, 7}) {
      EXPECT_EQ(Bits(korvane::KorvaneFast(*seg, rows, w, "many.bmp", threads)), Bits(one)) << threads;
      EXPECT_EQ(korvane_test::ReadFileBytes("many.bmp"), korvane_test::ReadFileBytes("one.bmp"));
    }
    EXPECT_EQ(Bits(korvane_test::StraightforwardKorvane(*seg, grey, w, nullptr)), Bits(one)) << w;
  }
}

// The tool prints the straightforward value and leaves the straightforward label map.
TEST(FastEqualsStraightforward, TheToolPrintsTheSameLineAndWritesTheSameLabelMap) {
  ScratchDir scratch;
  std::mt19937 random(2026);
  const std::unique_ptr<ImageGris> seg = RandomSegmentation(random, 123, 77, 1);
  const auto original =
      korvane_test::FromFunction(150, 90, [&random](int, int) { return static_cast<int>(random() % 256); });
  seg->WriteBmp((scratch.path() + "/seg.bmp").c_str());
  original->WriteBmp((scratch.path() + "/orig.bmp").c_str());
  const std::vector<unsigned char> grey = GreyOf(*original, 123, 77);
  for (const char* w : {"1", "4", "9"}) {
    const double slow = korvane_test::StraightforwardKorvane(*seg, grey, std::atoi(w), "slow.bmp");
    const korvane_test::ProcessResult run =
        korvane_test::RunTool({scratch.path() + "/orig.bmp", scratch.path() + "/seg.bmp", w}, "\n", scratch.path());
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.out, "Korvane = " + Printed(slow) + "\nTraitement effectue.\nAppuyez sur Entree pour continuer")
        << "w = " << w;
    EXPECT_EQ(korvane_test::ReadFileBytes(scratch.path() + "/toto.bmp"), korvane_test::ReadFileBytes("slow.bmp"))
        << "w = " << w;
  }
}

}  // namespace
