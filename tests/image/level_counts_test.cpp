/*
 * Tests two histogram helpers: ClasserParFrequence turns 256 level counts into a rank table, and
 * AjouterHistogramme adds the levels of a band of image rows onto an existing count array.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "support/images.h"
#include <korvane/image/image_gris.h>
#include <korvane/image/level_counts.h>

namespace {

TEST(ClasserParFrequence, DecreasingCountsTiesToTheLowerLevelAbsentLevelsUnranked) {
  int64_t counts[256] = {};
  counts[7] = 5;
  counts[3] = 9;
  counts[200] = 5;
  counts[1] = 5;
  counts[255] = 1;
  int table[256];
  // Returns how many levels have a nonzero count; ranks go by decreasing count, so 3 (count 9) is
  // rank 0 and 255 (count 1) is rank 4.
  EXPECT_EQ(korvane::ClasserParFrequence(counts, table), 5);
  EXPECT_EQ(table[3], 0);
  EXPECT_EQ(table[1], 1);  // three levels of 5: increasing level
  EXPECT_EQ(table[7], 2);
  EXPECT_EQ(table[200], 3);
  EXPECT_EQ(table[255], 4);
  for (const int v : {0, 2, 4, 100, 254}) EXPECT_EQ(table[v], -1) << v;

  const int64_t none[256] = {};
  // With all counts zero nothing is ranked, and every entry of the reused table is reset to -1
  // instead of keeping the first call's ranks.
  EXPECT_EQ(korvane::ClasserParFrequence(none, table), 0);
  for (int v = 0; v < 256; ++v) EXPECT_EQ(table[v], -1);
}

// The interleaved counting equals a plain count, for widths around the unrolled step and row ranges.
TEST(AjouterHistogramme, MatchesAPlainCountAndAddsToTheCounts) {
  std::mt19937 rng(5);
  for (const int width : {1, 3, 4, 5, 8, 13}) {
    const auto image =
        korvane_test::FromFunction(width, 6, [&rng](int, int) { return static_cast<int>(rng() % 4) * 60; });
    int64_t counts[256] = {};
    counts[0] = 100;  // added to, not replaced
    // Rows 2 to 4: the expected count below runs y from 2 up to but not including 5.
    korvane::AjouterHistogramme(*image, width, 2, 5, counts);
    int64_t expected[256] = {};
    expected[0] = 100;
    for (int y = 2; y < 5; ++y) {
      for (int x = 0; x < width; ++x) ++expected[image->GetPixel(x, y)];
    }
    for (int v = 0; v < 256; ++v) EXPECT_EQ(counts[v], expected[v]) << "width " << width << " level " << v;
  }
}

}  // namespace
