// EvaluateContrast on integer label arrays: the tool's value for 8-bit maps, the straightforward reference for
// maps of many regions, the optional table and maps, and its refusals.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "support/exit_guard.h"
#include "support/images.h"
#include "support/region_tables.h"
#include "support/straightforward_korvane.h"
#include "support/test_support.h"
#include <korvane/base/failure.h>
#include <korvane/base/parallel_bands.h>
#include <korvane/criteria/contrast/contrast_report.h>
#include <korvane/criteria/contrast/korvane_core.h>
#include <korvane/image/image_couleur.h>
#include <korvane/image/image_gris.h>

namespace {

using korvane::ContrastOptions;
using korvane::ContrastReport;
using korvane::EvaluateContrast;
using korvane_test::ScratchDir;

using korvane_test::Bits;
using korvane_test::Printed;

// A W x H case, row-major, packed.
struct Case {
  int W = 0, H = 0;
  std::vector<int64_t> labels;
  std::vector<uint8_t> grey;
};

ContrastReport Evaluate(const Case& c, int w, ContrastOptions options = {}) {
  return EvaluateContrast(c.grey.data(), c.W, c.labels.data(), c.W, c.W, c.H, w, options);
}

Case FromImages(const ImageGris& segmentation, const ImageGris& original) {
  Case c{segmentation.GetLargeur(), segmentation.GetHauteur(), {}, {}};
  for (int y = 0; y < c.H; ++y) {
    for (int x = 0; x < c.W; ++x) {
      c.labels.push_back(segmentation.GetPixel(x, y));
      c.grey.push_back(static_cast<uint8_t>(original.GetPixel(x, y)));
    }
  }
  return c;
}

// Many regions: pixel noise over `regions` values, blocks of random sizes, or rectangles painted over each
// other; values spread out (negative, far apart) when `spread`, so that both renumbering paths are taken.
Case RandomCase(std::mt19937& random, int W, int H, int regions, int style, bool spread) {
  Case c{W, H, std::vector<int64_t>(static_cast<size_t>(W) * H), std::vector<uint8_t>(static_cast<size_t>(W) * H)};
  const int greyRange = random() % 6 == 0 ? 2 : 256;  // range 2: regions whose largest grey level is 0 or 1
  for (auto& g : c.grey) g = static_cast<uint8_t>(random() % greyRange);
  auto value = [&](int64_t k) { return spread ? (k - regions / 2) * 1000000000007LL : k; };
  if (style == 0) {
    for (auto& l : c.labels) l = value(static_cast<int64_t>(random() % regions));
  } else if (style == 1) {
    const int bw = 1 + static_cast<int>(random() % 4), bh = 1 + static_cast<int>(random() % 4);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        c.labels[static_cast<size_t>(y) * W + x] = value((y / bh) * ((W + bw - 1) / bw) + x / bw);
  } else {
    for (int n = 0; n < regions; ++n) {
      const int x0 = static_cast<int>(random() % W), x1 = static_cast<int>(random() % W);
      const int y0 = static_cast<int>(random() % H), y1 = static_cast<int>(random() % H);
      for (int y = std::min(y0, y1); y <= std::max(y0, y1); ++y)
        for (int x = std::min(x0, x1); x <= std::max(x0, x1); ++x) c.labels[static_cast<size_t>(y) * W + x] = value(n);
    }
  }
  return c;
}

void ExpectSameAsReference(const Case& c, int w) {
  const korvane_test::StraightforwardReport slow = korvane_test::StraightforwardContrast(c.labels, c.grey, c.W, c.H, w);
  ContrastOptions options;
  options.regions = true;
  const ContrastReport fast = Evaluate(c, w, options);
  ASSERT_EQ(Bits(fast.value), Bits(slow.value)) << Printed(fast.value) << " vs " << Printed(slow.value);
  korvane_test::ExpectSameRegions(fast.regions, slow.regions);
}

TEST(EvaluateContrast, ManyRegionsMatchTheStraightforwardReference) {
  std::mt19937 random(915);
  for (int trial = 0; trial < 120; ++trial) {
    const int W = 1 + static_cast<int>(random() % 40);
    const int H = 1 + static_cast<int>(random() % 40);
    const int regions = 1 + static_cast<int>(random() % 700);  // often beyond 256
    const Case c = RandomCase(random, W, H, regions, trial % 3, trial % 2 == 1);
    const int w = trial % 7 == 0 ? 1 : 1 + static_cast<int>(random() % (trial % 5 == 0 ? 50 : 12));
    SCOPED_TRACE(testing::Message() << "trial " << trial << ": " << W << " x " << H << ", w = " << w);
    ExpectSameAsReference(c, w);
  }
}

// Thousands of small regions over several tiles of the image (blocks that straddle the tile borders, fragments of
// rectangles painted over each other), with dense and spread label values: the boxes of small regions, the
// sums shared out by columns and the renumbering of many values give the reference's bits on every thread count.
TEST(EvaluateContrast, ManySmallRegionsMatchTheReferenceOnEveryThreadCount) {
  std::mt19937 random(1217);
  for (int trial = 0; trial < 4; ++trial) {
    const int style = trial < 3 ? 1 : 2;
    const Case c = RandomCase(random, 140 + trial, 33, 1500, style, trial % 2 == 1);
    for (const int w : {5, 15}) {
      SCOPED_TRACE(testing::Message() << "trial " << trial << ", w = " << w);
      const korvane_test::StraightforwardReport slow =
          korvane_test::StraightforwardContrast(c.labels, c.grey, c.W, c.H, w);
      for (const int threads : {1, 2, 3, 7, 300}) {
        ContrastOptions options;
        options.regions = true;
        options.threads = threads;
        const ContrastReport fast = Evaluate(c, w, options);
        ASSERT_EQ(Bits(fast.value), Bits(slow.value)) << threads << " threads";
        korvane_test::ExpectSameRegions(fast.regions, slow.regions);
      }
    }
  }
}

// The labels of `c` stored as T, shifted by `offset` (which keeps their order).
template <typename T>
std::vector<T> Typed(const Case& c, int64_t offset) {
  std::vector<T> out;
  for (const int64_t l : c.labels) out.push_back(static_cast<T>(l + offset));
  return out;
}

// Every label type, read in place, gives the report of int64 labels to the last bit, over maps of a few regions
// (8-bit working map), a few hundred (16-bit) and beyond 65536 (32-bit).
TEST(EvaluateContrast, EveryLabelTypeGivesTheSameBits) {
  std::mt19937 random(77);
  ContrastOptions all;
  all.regions = all.maps = all.labelMap = true;
  for (const int regions : {5, 120, 700, 70000}) {
    const int W = regions > 1000 ? 300 : 37;
    const int H = regions > 1000 ? 260 : 29;
    Case c = RandomCase(random, W, H, regions, 0, false);
    if (regions > 1000) {
      for (size_t i = 0; i < c.labels.size(); ++i) c.labels[i] = static_cast<int64_t>(i * 7919 % c.labels.size());
    }
    SCOPED_TRACE(testing::Message() << regions << " regions");
    const ContrastReport expected = Evaluate(c, 5, all);
    auto expectSame = [&](const auto& labels, int64_t offset) {
      const ContrastReport got = EvaluateContrast(c.grey.data(), c.W, labels.data(), c.W, c.W, c.H, 5, all);
      EXPECT_EQ(Bits(got.value), Bits(expected.value)) << sizeof(labels[0]) << " bytes";
      EXPECT_EQ(got.internalMap, expected.internalMap);
      EXPECT_EQ(got.externalMap, expected.externalMap);
      EXPECT_EQ(got.paddedLabels, expected.paddedLabels);
      ASSERT_EQ(got.regions.size(), expected.regions.size());
      for (size_t j = 0; j < got.regions.size(); ++j) {
        EXPECT_EQ(got.regions[j].label, expected.regions[j].label + offset);
        EXPECT_EQ(got.regions[j].pixels, expected.regions[j].pixels);
        EXPECT_EQ(Bits(got.regions[j].score), Bits(expected.regions[j].score));
      }
    };
    if (regions <= 128) expectSame(Typed<int8_t>(c, -64), -64);
    if (regions <= 256) expectSame(Typed<uint8_t>(c, 0), 0);
    if (regions <= 32768) expectSame(Typed<int16_t>(c, -1000), -1000);
    if (regions <= 65536) expectSame(Typed<uint16_t>(c, 0), 0);
    expectSame(Typed<int32_t>(c, INT32_MIN), INT32_MIN);
    expectSame(Typed<uint32_t>(c, 3), 3);
    expectSame(Typed<int64_t>(c, INT64_MIN), INT64_MIN);
    expectSame(Typed<uint64_t>(c, 1), 1);
  }
}

TEST(EvaluateContrast, ExtremeLabelValuesAndTiesGoToTheLowerValue) {
  // Three values of 4 pixels each over the whole int64 range: ties, so the order is by value.
  Case c{4, 3, {}, {}};
  const int64_t values[3] = {INT64_MAX, INT64_MIN, 0};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) c.labels.push_back(values[y]);
  for (int i = 0; i < 12; ++i) c.grey.push_back(static_cast<uint8_t>(i * 20));
  ExpectSameAsReference(c, 3);
  ContrastOptions options;
  options.regions = true;
  const ContrastReport report = Evaluate(c, 3, options);
  ASSERT_EQ(report.regions.size(), 3u);
  EXPECT_EQ(report.regions[0].label, INT64_MIN);
  EXPECT_EQ(report.regions[1].label, 0);
  EXPECT_EQ(report.regions[2].label, INT64_MAX);
}

// For 8-bit label maps the value is the library's (so the tool's) value to the last bit, and the padded labels
// are those of "toto.bmp".
TEST(EvaluateContrast, EightBitMapsGiveTheLibraryValueAndItsLabelMap) {
  ScratchDir scratch;
  const struct {
    const char* original;
    const char* segmentation;
  } pairs[] = {{"camera.bmp", "camera_slic.bmp"},
               {"coins.bmp", "coins_otsu4.bmp"},
               {"mosaic.bmp", "mosaic_truth.bmp"},
               {"brick.bmp", "brick_otsu2.bmp"}};
  for (const auto& pair : pairs) {
    const ImageGris original(korvane_test::ExamplePath(pair.original).c_str());
    const ImageGris segmentation(korvane_test::ExamplePath(pair.segmentation).c_str());
    const Case c = FromImages(segmentation, original);
    for (int w : {1, 2, 7, 40}) {
      SCOPED_TRACE(testing::Message() << pair.segmentation << ", w = " << w);
      const double library = segmentation.CritereKorvane(original, w);
      ContrastOptions options;
      options.labelMap = true;
      const ContrastReport report = Evaluate(c, w, options);
      EXPECT_EQ(Bits(report.value), Bits(library));
      const ImageCouleur toto("toto.bmp");
      ASSERT_EQ(report.paddedWidth, toto.GetLargeur());
      ASSERT_EQ(report.paddedHeight, toto.GetHauteur());
      for (int y = 0; y < report.paddedHeight; ++y)
        for (int x = 0; x < report.paddedWidth; ++x)
          ASSERT_EQ(report.paddedLabels[static_cast<size_t>(y) * report.paddedWidth + x], toto.GetPixel(x, y))
              << x << ", " << y;
    }
  }
}

TEST(EvaluateContrast, RandomEightBitMapsGiveTheToolsPrintedValue) {
  ScratchDir scratch;
  std::mt19937 random(31);
  for (int trial = 0; trial < 3; ++trial) {
    const Case c = RandomCase(random, 97 + trial * 30, 61, 200, trial == 1 ? 2 : 0, false);  // labels below 256
    const auto at = [&c](int x, int y) { return static_cast<size_t>(y) * c.W + x; };
    korvane_test::FromFunction(c.W, c.H, [&](int x, int y) {
      return static_cast<int>(c.labels[at(x, y)]);
    })->WriteBmp((scratch.path() + "/seg.bmp").c_str());
    korvane_test::FromFunction(c.W, c.H, [&](int x, int y) {
      return static_cast<int>(c.grey[at(x, y)]);
    })->WriteBmp((scratch.path() + "/orig.bmp").c_str());
    const korvane_test::ProcessResult run =
        korvane_test::RunTool({scratch.path() + "/orig.bmp", scratch.path() + "/seg.bmp", "5"}, "\n", scratch.path());
    ASSERT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.out.substr(0, run.out.find('\n')), "Korvane = " + Printed(Evaluate(c, 5).value));
  }
}

// The maps and the table against a cell-by-cell scan; threads and strides change nothing; std::cout is untouched.
TEST(EvaluateContrast, MapsTableThreadsAndStrides) {
  std::mt19937 random(5);
  const Case c = RandomCase(random, 300, 250, 3000, 2, true);
  const int w = 6, r = (w - 1) / 2;
  ContrastOptions all;
  all.regions = all.maps = all.labelMap = true;
  all.threads = 1;
  const std::streamsize precision = std::cout.precision();
  const ContrastReport one = Evaluate(c, w, all);
  EXPECT_EQ(std::cout.precision(), precision);
  for (int y = 0; y < c.H; y += 7) {
    for (int x = 0; x < c.W; ++x) {
      int in = 0, ex = 0;
      const size_t p = static_cast<size_t>(y) * c.W + x;
      for (int qy = std::max(0, y - r); qy <= std::min(c.H - 1, y - r + w - 1); ++qy)
        for (int qx = std::max(0, x - r); qx <= std::min(c.W - 1, x - r + w - 1); ++qx) {
          const size_t q = static_cast<size_t>(qy) * c.W + qx;
          const int contrast = std::abs(c.grey[q] - c.grey[p]);
          (c.labels[q] == c.labels[p] ? in : ex) = std::max(c.labels[q] == c.labels[p] ? in : ex, contrast);
        }
      ASSERT_EQ(one.internalMap[p], in) << x << ", " << y;
      ASSERT_EQ(one.externalMap[p], ex) << x << ", " << y;
    }
  }
  int64_t pixels = 0;
  for (const auto& region : one.regions) pixels += region.pixels;
  EXPECT_EQ(pixels, int64_t{c.W} * c.H);
  for (size_t j = 1; j < one.regions.size(); ++j) EXPECT_GE(one.regions[j - 1].pixels, one.regions[j].pixels);
  // The same pixels inside wider rows.
  const int pad = 13;
  std::vector<int64_t> wideLabels(static_cast<size_t>(c.W + pad) * c.H, 99);
  std::vector<uint8_t> wideGrey(static_cast<size_t>(c.W + 2 * pad) * c.H, 255);
  for (int y = 0; y < c.H; ++y)
    for (int x = 0; x < c.W; ++x) {
      wideLabels[static_cast<size_t>(y) * (c.W + pad) + x] = c.labels[static_cast<size_t>(y) * c.W + x];
      wideGrey[static_cast<size_t>(y) * (c.W + 2 * pad) + x] = c.grey[static_cast<size_t>(y) * c.W + x];
    }
  for (int threads : {0, 2, 3, 8}) {
    all.threads = threads;
    const ContrastReport many =
        EvaluateContrast(wideGrey.data(), c.W + 2 * pad, wideLabels.data(), c.W + pad, c.W, c.H, w, all);
    EXPECT_EQ(Bits(many.value), Bits(one.value)) << threads;
    EXPECT_EQ(many.internalMap, one.internalMap);
    EXPECT_EQ(many.externalMap, one.externalMap);
    EXPECT_EQ(many.paddedLabels, one.paddedLabels);
    korvane_test::ExpectSameRegions(many.regions, one.regions);
  }
  // Nothing asked, nothing filled.
  const ContrastReport bare = Evaluate(c, w);
  EXPECT_EQ(Bits(bare.value), Bits(one.value));
  EXPECT_TRUE(bare.regions.empty() && bare.internalMap.empty() && bare.paddedLabels.empty());
  EXPECT_EQ(bare.paddedWidth, 0);
}

// EvaluateContrast is a core call: its refusals are thrown as korvane::Failure even to a caller that set no failure
// mode (the process-ending default of the original surface), and never end the program.
TEST(EvaluateContrast, RefusalsThrowWithoutAnyFailureMode) {
  const std::vector<int64_t> labels(6, 1);
  const std::vector<uint8_t> grey(6, 1);
  ASSERT_EQ(korvane::CurrentFailureMode(), korvane::FailureMode::EndProcess);
  const struct {
    int W, H, w;
    const char* text;
  } cases[] = {
      {0, 2, 3, "CritereKorvane: segmentation vide...\n"},
      {3, 0, 3, "CritereKorvane: segmentation vide...\n"},
      {3, 2, 0, "Probleme acces pixels hors limites\n"},
      {3, 2, INT_MAX, "Pas assez de memoire pour (2147483652 x 2147483648)\n"},
  };
  for (const auto& c : cases) {
    std::string text = "no failure";
    try {
      EvaluateContrast(grey.data(), 3, labels.data(), 3, c.W, c.H, c.w);
    } catch (const korvane::Failure& failure) {
      text = failure.text();
    }
    EXPECT_EQ(text, c.text) << c.W << " x " << c.H << ", w = " << c.w;
  }
}

// A caller that switched failures to exceptions gets every refusal as a korvane::Failure and goes on.
TEST(EvaluateContrast, RefusalsThrowInTheThrowingMode) {
  const std::vector<int64_t> labels(6, 1);
  const std::vector<uint8_t> grey(6, 1);
  const struct {
    int W, H, w;
    korvane::FailureKind kind;
    const char* text;
  } cases[] = {
      {0, 2, 3, korvane::FailureKind::Argument, "CritereKorvane: segmentation vide...\n"},
      {3, 2, 0, korvane::FailureKind::Argument, "Probleme acces pixels hors limites\n"},
      {3, 2, INT_MAX, korvane::FailureKind::Memory, "Pas assez de memoire pour (2147483652 x 2147483648)\n"},
  };
  for (const auto& c : cases) {
    const auto failure =
        korvane_test::FailureOf([&] { EvaluateContrast(grey.data(), 3, labels.data(), 3, c.W, c.H, c.w); });
    ASSERT_TRUE(failure.has_value()) << "no failure for " << c.W << " x " << c.H << ", w = " << c.w;
    EXPECT_EQ(failure->text(), c.text);
    EXPECT_EQ(failure->kind(), c.kind);
    EXPECT_EQ(failure->stream(), korvane::FailureStream::Err);
    EXPECT_EQ(failure->status(), 1);
  }
}

// A refusal inside a worker thread follows the caller's mode: thrown back to the caller, or the end of the
// process with its message.
TEST(EvaluateContrast, WorkerRefusalsFollowTheCallersMode) {
  auto refuseInLastBand = [](int part, int, int) {
    if (part == 2) korvane::Fail(korvane::FailureKind::Argument, korvane::FailureStream::Err, "refused\n");
  };
  EXPECT_TRUE(korvane_test::FailureOf([&] { korvane::ForEachBand(30, 3, refuseInLastBand); }).has_value());
  auto refuse = [] { korvane::Fail(korvane::FailureKind::Memory, korvane::FailureStream::Err, "x\n"); };
  EXPECT_TRUE(korvane_test::FailureOf([&] { korvane::BackgroundTask(refuse).Join(); }).has_value());
  EXPECT_EXIT(korvane::ForEachBand(30, 3, refuseInLastBand), testing::ExitedWithCode(1), "^refused\n$");
}

}  // namespace
