/*
 * Checks ContrasteInterneLabel on hand-built and seeded random label maps against a direct
 * restatement of the measure. Each pixel of the label scores its largest grey difference to
 * same-label neighbours in the window, divided by the region's brightest grey. The result is the
 * mean of those scores over the region.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <random>

#include "support/images.h"
#include "support/test_support.h"

using korvane_test::CaptureOut;
using korvane_test::FromRows;
using korvane_test::Random;

namespace {

// The measure written out directly: every window position visited, those outside the image skipped.
double SlowInternalContrast(const ImageGris& labels, const ImageGris& original, int label, int w) {
  int largest = 0, count = 0;
  for (int x = 0; x < labels.GetLargeur(); ++x) {
    for (int y = 0; y < labels.GetHauteur(); ++y) {
      if (labels.GetPixel(x, y) == label) largest = std::max(largest, original.GetPixel(x, y));
    }
  }
  const int h = w / 2;
  double total = 0.0;
  for (int x = 0; x < labels.GetLargeur(); ++x) {
    for (int y = 0; y < labels.GetHauteur(); ++y) {
      if (labels.GetPixel(x, y) != label) continue;
      ++count;
      double c = 0.0;
      for (int nx = x - h; nx <= x + h; ++nx) {
        // Rows run from y − h to y + h − 1, one fewer after the pixel than before. A window w ≤ 1
        // gives h ≤ 0 and an empty range, so every pixel scores 0.
        for (int ny = y - h; ny <= y + h - 1; ++ny) {
          if (nx < 0 || ny < 0 || nx >= labels.GetLargeur() || ny >= labels.GetHauteur()) continue;
          // A region whose brightest pixel is 0 adds nothing, so the division below is never by
          // zero.
          if (labels.GetPixel(nx, ny) != label || largest == 0) continue;
          c = std::max(c, std::abs(original.GetPixel(x, y) - original.GetPixel(nx, ny)) / static_cast<double>(largest));
        }
      }
      total += c;
    }
  }
  return total / count;
}

TEST(ContrasteInterneLabel, TwoVerticalPixelsSeeOnlyUpwards) {
  auto labels = FromRows({{0, 3}, {0, 3}});
  auto original = FromRows({{9, 100}, {9, 50}});
  // Label 3 holds 100 in row 0 and 50 in row 1. With w = 3 each pixel sees rows y − 1 and y, so
  // only the row-1 pixel finds the other: (0 + 50/100) / 2 = 0.25.
  EXPECT_EQ(labels->ContrasteInterneLabel(*original, 3, 3), 0.25);
}

TEST(ContrasteInterneLabel, WindowSizesOneTwoAndThree) {
  std::mt19937 rng(3);
  auto labels = Random(rng, 12, 9, 3);
  auto original = Random(rng, 12, 9, 256);
  EXPECT_EQ(labels->ContrasteInterneLabel(*original, 1, 1), 0.0);  // no row visited
  // Integer halving makes 2/2 and 3/2 both 1, so the two windows cover the same offsets.
  EXPECT_EQ(labels->ContrasteInterneLabel(*original, 1, 2), labels->ContrasteInterneLabel(*original, 1, 3));
}

TEST(ContrasteInterneLabel, RegionOfDarkPixelsGivesZero) {
  auto labels = FromRows({{2, 2}, {2, 2}});
  ImageGris original(2, 2);
  EXPECT_EQ(labels->ContrasteInterneLabel(original, 2, 5), 0.0);
}

TEST(ContrasteInterneLabel, MissingLabelPrintsItsMessageAndGivesZero) {
  auto labels = FromRows({{2, 2}, {2, 2}});
  ImageGris original(2, 2);
  for (int label : {7, -1, 300}) {
    double value = -1.0;
    EXPECT_EQ(CaptureOut([&] { value = labels->ContrasteInterneLabel(original, label, 3); }),
              "Probleme : pas de pixels du label demande...\n");
    EXPECT_EQ(value, 0.0);
  }
}

TEST(ContrasteInterneLabel, MatchesTheDefinitionOnSeededRandomImages) {
  std::mt19937 rng(8);
  for (int round = 0; round < 40; ++round) {
    const int w = 1 + static_cast<int>(rng() % 20), h = 1 + static_cast<int>(rng() % 20);
    auto labels = Random(rng, w, h, 3);
    auto original = Random(rng, w, h, 256);
    // The label taken at (0,0) always has at least one pixel, so the slow version never divides by
    // a zero count.
    const int label = labels->GetPixel(0, 0);
    for (int window : {-3, 0, 1, 2, 3, 4, 5, 8, 41}) {
      SCOPED_TRACE(testing::Message() << "round " << round << ", window " << window);
      EXPECT_EQ(labels->ContrasteInterneLabel(*original, label, window),
                SlowInternalContrast(*labels, *original, label, window));
    }
  }
}

TEST(ContrasteInterneLabel, HugeWindowCoversTheImageQuickly) {
  std::mt19937 rng(9);
  auto labels = Random(rng, 30, 20, 2);
  auto original = Random(rng, 30, 20, 256);
  // A half-width of 50 already reaches every pixel of a 30×20 image, so any larger window must
  // give the same value.
  EXPECT_EQ(labels->ContrasteInterneLabel(*original, 1, INT_MAX), labels->ContrasteInterneLabel(*original, 1, 101));
}

}  // namespace
