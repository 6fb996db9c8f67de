/*
 * Checks CritereKorvaneGris against CritereKorvane on hand-made, seeded random and bundled inputs,
 * requiring equal values to the last bit. Every comparison goes through
 * ExpectSameAsCritereKorvane, which also requires that CritereKorvaneGris writes no "toto.bmp" and
 * leaves std::cout at precision 20. Reference runs CritereKorvane and removes its "toto.bmp", so
 * any file seen later was left by CritereKorvaneGris. The remaining tests cover originals smaller
 * than the segmentation, windows of zero or less and empty segmentations, which end the process
 * with status 1, and windows too large for a label map, which are still evaluated.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <random>
#include <string>
#include <utility>

#include "support/exit_guard.h"
#include "support/images.h"
#include "support/test_support.h"
#include <korvane/base/failure.h>

using korvane_test::CaptureOut;
using korvane_test::ExamplePath;
using korvane_test::FileExists;
using korvane_test::FromRows;
using korvane_test::Random;
using korvane_test::ScratchDir;

namespace {

// CritereKorvane's value, with the "toto.bmp" that it writes removed again.
double Reference(const ImageGris& segmentation, const ImageGris& original, int w) {
  const double value = segmentation.CritereKorvane(original, w);
  // Without this removal, the FileExists checks after a later CritereKorvaneGris call would see
  // CritereKorvane's label map.
  std::remove("toto.bmp");
  return value;
}

// Both values on the same input, CritereKorvaneGris first so that a file left behind is its own.
void ExpectSameAsCritereKorvane(const ImageGris& segmentation, const ImageGris& original, int w) {
  const double grey = segmentation.CritereKorvaneGris(original, w);
  EXPECT_FALSE(FileExists("toto.bmp"));
  // The precision is reset to 6 before CritereKorvane runs, so that each call is seen setting 20
  // on its own.
  EXPECT_EQ(std::cout.precision(), 20);
  std::cout.precision(6);
  EXPECT_EQ(grey, Reference(segmentation, original, w));
}

TEST(CritereKorvaneGris, WorkedExamples) {
  ScratchDir dir;
  auto halves = FromRows({{0, 0, 255, 255}, {0, 0, 255, 255}, {0, 0, 255, 255}, {0, 0, 255, 255}});
  auto halvesOriginal = FromRows({{10, 10, 50, 50}, {10, 10, 50, 50}, {10, 10, 50, 50}, {10, 10, 50, 50}});
  EXPECT_EQ(halves->CritereKorvaneGris(*halvesOriginal, 3), Reference(*halves, *halvesOriginal, 3));
  // Left half V = 10, right half V = 50; four pixels of each half see contrast 40, scaled by 1/9
  // and 1/49. The average over 16 pixels is (160/9 + 160/49) / 16 = 10/9 + 10/49 = 580/441.
  EXPECT_NEAR(halves->CritereKorvaneGris(*halvesOriginal, 3), 580.0 / 441.0, 1e-12);

  auto ring =
      FromRows({{0, 0, 0, 0, 0}, {0, 200, 200, 200, 0}, {0, 200, 200, 200, 0}, {0, 200, 200, 200, 0}, {0, 0, 0, 0, 0}});
  auto ringOriginal = FromRows({{20, 20, 20, 20, 20},
                                {20, 100, 100, 100, 20},
                                {20, 100, 110, 100, 20},
                                {20, 100, 100, 100, 20},
                                {20, 20, 20, 20, 20}});
  ExpectSameAsCritereKorvane(*ring, *ringOriginal, 3);
  // The 16 ring pixels score 80/19 each and the 9 block pixels 0.875 each, averaged over all 25
  // pixels.
  EXPECT_NEAR(ring->CritereKorvaneGris(*ringOriginal, 3), (16 * 80.0 / 19 + 9 * 0.875) / 25, 1e-12);
}

TEST(CritereKorvaneGris, EqualsCritereKorvaneOnSeededRandomInputs) {
  ScratchDir dir;
  std::mt19937 rng(1234);
  const int sizes[][2] = {{1, 1}, {1, 7}, {6, 1}, {2, 2}, {5, 4}, {9, 9}, {16, 11}, {23, 17}};
  for (const auto& size : sizes) {
    for (int levels : {1, 2, 3, 7}) {
      for (int w : {1, 2, 3, 4, 5, 9, 31}) {
        SCOPED_TRACE(testing::Message() << size[0] << "x" << size[1] << ", " << levels << " levels, w " << w);
        auto segmentation = Random(rng, size[0], size[1], levels, 36);
        // Originals that are dark (grey 0 and 1 regions), full-range, and larger than the segmentation.
        auto dark = Random(rng, size[0], size[1], 2);
        // Three columns and two rows wider than the segmentation, so only its top-left part is
        // read.
        auto full = Random(rng, size[0] + 3, size[1] + 2, 256);
        ExpectSameAsCritereKorvane(*segmentation, *dark, w);
        ExpectSameAsCritereKorvane(*segmentation, *full, w);
      }
    }
  }
}

TEST(CritereKorvaneGris, EqualsCritereKorvaneWithAll256Levels) {
  ScratchDir dir;
  std::mt19937 rng(256);
  // 7 is odd and so coprime to 256, so the 256 pixels take 256 distinct levels.
  const auto segmentation = korvane_test::FromFunction(16, 16, [](int x, int y) { return (16 * y + x) * 7 % 256; });
  auto original = Random(rng, 16, 16, 256);
  ExpectSameAsCritereKorvane(*segmentation, *original, 3);
}

TEST(CritereKorvaneGris, EqualsCritereKorvaneOnTheBundledImages) {
  ScratchDir dir;
  struct Case {
    const char* original;
    const char* segmentation;
    int w;
  };
  const Case cases[] = {
      {"coins.bmp", "coins_otsu2.bmp", 3},   {"coins.bmp", "coins_otsu4.bmp", 5},   {"coins.bmp", "coins_slic.bmp", 3},
      {"mosaic.bmp", "mosaic_truth.bmp", 7}, {"camera.bmp", "camera_otsu2.bmp", 3}, {"cell.bmp", "cell_otsu4.bmp", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.segmentation);
    ImageGris original(ExamplePath(c.original).c_str());
    ImageGris segmentation(ExamplePath(c.segmentation).c_str());
    ExpectSameAsCritereKorvane(segmentation, original, c.w);
  }
}

TEST(CritereKorvaneGris, SegmentationLargerThanTheOriginalReadsZeroBeyondIt) {
  ScratchDir dir;
  std::mt19937 rng(77);
  auto segmentation = Random(rng, 9, 8, 3, 50);
  auto original = Random(rng, 6, 5, 256);
  // The original with zeros where it has no pixel (GetPixel reads 0 outside).
  const auto padded = korvane_test::FromFunction(9, 8, [&original](int x, int y) { return original->GetPixel(x, y); });
  // CritereKorvane refuses an original smaller than the segmentation, so it is given the
  // zero-padded copy instead.
  EXPECT_EQ(segmentation->CritereKorvaneGris(*original, 3), Reference(*segmentation, *padded, 3));
  EXPECT_FALSE(FileExists("toto.bmp"));
}

TEST(CritereKorvaneGrisDeath, WindowOfZeroOrLessIsRefused) {
  ScratchDir dir;
  ImageGris segmentation(4, 4);
  ImageGris original(4, 4);
  // The anchors require this line to be the whole of the output on the error stream.
  EXPECT_EXIT(segmentation.CritereKorvaneGris(original, 0), testing::ExitedWithCode(1),
              "^CritereKorvaneGris: taille de fenetre incorrecte \\(0\\), 1 au moins\\.\\.\\.\n$");
  EXPECT_EXIT(segmentation.CritereKorvaneGris(original, -5), testing::ExitedWithCode(1),
              "^CritereKorvaneGris: taille de fenetre incorrecte \\(-5\\), 1 au moins\\.\\.\\.\n$");
}

// No label map is written, so no file size limits the window: a window of any size reaching over the whole image
// gives the value of the smallest such window.
TEST(CritereKorvaneGris, WindowsLargerThanALabelMapFileCanHoldAreEvaluated) {
  ScratchDir dir;
  std::mt19937 rng(31);
  auto segmentation = Random(rng, 6, 5, 3, 50);
  auto original = Random(rng, 6, 5, 256);
  // A window of 11 already reaches over the whole 6 x 5 image from any pixel, so no larger window
  // can change the value.
  const double whole = segmentation->CritereKorvaneGris(*original, 11);
  EXPECT_GT(whole, 0.0);
  // 37838 is one beyond the largest window a label map file allows for a 1 x 1 segmentation;
  // INT_MAX - 1 and INT_MAX check that the window arithmetic does not overflow.
  for (int w : {37838, 100001, INT_MAX - 1, INT_MAX}) {
    EXPECT_EQ(segmentation->CritereKorvaneGris(*original, w), whole) << w;
  }
  EXPECT_FALSE(FileExists("toto.bmp"));
}

TEST(CritereKorvaneGrisDeath, EmptySegmentationIsRefusedUnderItsOwnName) {
  ScratchDir dir;
  ImageGris original(4, 4);
  const ImageGris noColumn(0, 3);  // rows present: a zero-row image at process end looks leaked to the sanitizer
  EXPECT_EXIT(noColumn.CritereKorvaneGris(original, 3), testing::ExitedWithCode(1),
              "^CritereKorvaneGris: segmentation vide\\.\\.\\.\n$");
  // Without rows too: the same refusal, seen by a caller that asks for it as a Failure.
  for (const auto& size : {std::pair<int, int>{3, 0}, {0, 0}}) {
    const ImageGris segmentation(size.first, size.second);
    // FailureOf receives the refusal as a Failure, so the 3 x 0 and 0 x 0 images are tested
    // without ending the process.
    const auto failure = korvane_test::FailureOf([&] { segmentation.CritereKorvaneGris(original, 3); });
    ASSERT_TRUE(failure.has_value()) << "no refusal for " << size.first << " x " << size.second;
    EXPECT_EQ(failure->text(), "CritereKorvaneGris: segmentation vide...\n");
    EXPECT_EQ(failure->stream(), korvane::FailureStream::Err);
    EXPECT_EQ(failure->status(), 1);
  }
  EXPECT_FALSE(FileExists("toto.bmp"));
}

}  // namespace
