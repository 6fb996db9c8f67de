// The report-returning forms (no file, no console output) give what the printing and file-writing operations give.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/images.h"
#include "support/reference_labels.h"
#include "support/test_support.h"
#include <korvane/criteria/regions/labelling.h>
#include <korvane/criteria/regions/quality_evaluation.h>
#include <korvane/criteria/regions/region_labels.h>
#include <korvane/criteria/regions/region_maps.h>
#include <korvane/criteria/regions/region_quality.h>
#include <korvane/image/image_couleur.h>
#include <korvane/image/image_gris.h>

using korvane_test::CaptureOut;
using korvane_test::FloodFillLabels;
using korvane_test::Random;
using korvane_test::ScratchDir;

namespace {

// Over 20 random sizes up to 30 x 30 with 1 to 4 levels, the row-major labels of
// ConnectedRegionLabels must equal both the colour image EtiqueterRegions writes and the
// flood-fill reference.
TEST(ReportForms, ConnectedRegionLabelsAreTheFinalMapOfEtiqueterRegions) {
  std::mt19937 rng(11);
  for (int round = 0; round < 20; ++round) {
    const ScratchDir scratch;
    const int W = 1 + static_cast<int>(rng() % 30), H = 1 + static_cast<int>(rng() % 30);
    const auto segmentation = Random(rng, W, H, 1 + static_cast<int>(rng() % 4));
    int regions = 0;
    const std::vector<int> labels = korvane::ConnectedRegionLabels(*segmentation, regions);
    // The in-memory form is checked before EtiqueterRegions runs, so any toto.bmp found here could
    // only come from it.
    EXPECT_FALSE(korvane_test::FileExists("toto.bmp"));
    ImageCouleur target(W, H);
    CaptureOut([&] { segmentation->EtiqueterRegions(target); });
    const auto reference = FloodFillLabels(*segmentation);
    int largest = -1;
    for (int y = 0; y < H; ++y) {
      for (int x = 0; x < W; ++x) {
        // The flat vector is read at y * W + x, with the product taken in size_t.
        ASSERT_EQ(labels[static_cast<size_t>(y) * W + x], target.GetPixel(x, y));
        ASSERT_EQ(labels[static_cast<size_t>(y) * W + x], reference[y][x]);
        largest = std::max(largest, reference[y][x]);
      }
    }
    // Labels run from 0 without gaps, so the returned count is the largest label plus 1; one
    // region gives 1.
    EXPECT_EQ(regions, largest + 1);
  }
}

// The report's value and region count must match what CritereQualiteRegions returns and prints,
// without writing toto.bmp.
TEST(ReportForms, RegionQualityReportHoldsThePrintedCountAndTheValue) {
  std::mt19937 rng(12);
  for (int round = 0; round < 20; ++round) {
    const ScratchDir scratch;
    const int W = 1 + static_cast<int>(rng() % 25), H = 1 + static_cast<int>(rng() % 25);
    const auto original = Random(rng, W, H, 256);
    const auto segmentation = Random(rng, W, H, 1 + static_cast<int>(rng() % 3), 40);
    const korvane::RegionQualityReport report = korvane::EvaluateRegionQuality(*original, *segmentation);
    EXPECT_FALSE(korvane_test::FileExists("toto.bmp"));
    double printed = 0.0;
    const std::string out = CaptureOut([&] { printed = original->CritereQualiteRegions(*segmentation); });
    // Compared with exact equality, so both forms must sum in the same order.
    EXPECT_EQ(report.value, printed);  // the same bits
    std::ostringstream expected;
    expected.precision(20);
    // The expected line is built as the operation prints it: the count as a double at precision
    // 20, so 7 regions print as "7".
    expected << "Nombre de classes : " << static_cast<double>(report.regions) << "\n";
    EXPECT_EQ(out, expected.str());
    // One area per region, and the areas add up to W x H: every pixel lies in exactly one region.
    ASSERT_EQ(report.areas.size(), static_cast<size_t>(report.regions));
    int64_t pixels = 0;
    for (int64_t a : report.areas) pixels += a;
    EXPECT_EQ(pixels, static_cast<int64_t>(W) * H);
  }
}

// The in-memory RegionMeansImage must equal both the image ImageMoyennesRegions returns and the
// file it saves, and must itself write no file.
TEST(ReportForms, RegionMeansImageIsTheSavedMap) {
  const ScratchDir scratch;
  std::mt19937 rng(13);
  const auto labels = Random(rng, 17, 9, 256);
  const auto original = Random(rng, 17, 9, 256);
  const auto inMemory = korvane::RegionMeansImage(*labels, *original);
  EXPECT_FALSE(korvane_test::FileExists("means.bmp"));
  const auto saved = labels->ImageMoyennesRegions(*original, "means.bmp");
  const ImageGris reread("means.bmp");
  for (int y = 0; y < 9; ++y) {
    for (int x = 0; x < 17; ++x) {
      ASSERT_EQ(inMemory->GetPixel(x, y), saved->GetPixel(x, y));
      ASSERT_EQ(inMemory->GetPixel(x, y), reread.GetPixel(x, y));
    }
  }
}

}  // namespace
