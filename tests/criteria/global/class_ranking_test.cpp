#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include <korvane/criteria/global/class_ranking.h>

namespace {

template <typename T>
korvane::RankedClasses Rank(const std::vector<T>& labels, int W) {
  const int H = static_cast<int>(labels.size()) / W;
  return korvane::RankClasses(korvane::ImageView<T>{labels.data(), W, H, W});
}

// Classes by decreasing count, equal counts the lower label first, in both the table and the sorted-keys paths.
TEST(RankClasses, DecreasingCountThenLowerLabel) {
  {
    const std::vector<int8_t> labels = {5, -3, 5, 9, -3, 9, 100, -128};
    const auto ranked = Rank(labels, 4);
    EXPECT_EQ(ranked.values, (std::vector<int64_t>{-3, 5, 9, -128, 100}));
    EXPECT_EQ(ranked.sizes, (std::vector<int64_t>{2, 2, 2, 1, 1}));
    EXPECT_EQ(ranked.classes, (std::vector<int32_t>{1, 0, 1, 2, 0, 2, 4, 3}));
  }
  {
    // A range far wider than the pixel count: the sorted distinct keys.
    const int64_t low = std::numeric_limits<int64_t>::min();
    const int64_t high = std::numeric_limits<int64_t>::max();
    const std::vector<int64_t> labels = {high, low, 0, high, low, 7};
    const auto ranked = Rank(labels, 3);
    EXPECT_EQ(ranked.values, (std::vector<int64_t>{low, high, 0, 7}));
    EXPECT_EQ(ranked.classes, (std::vector<int32_t>{1, 0, 2, 1, 0, 3}));
  }
  {
    // Unsigned labels order as unsigned values; those above the int64 range are reported wrapped.
    const uint64_t top = std::numeric_limits<uint64_t>::max();
    const std::vector<uint64_t> labels = {top, 1, top, 1};
    const auto ranked = Rank(labels, 2);
    EXPECT_EQ(ranked.values, (std::vector<int64_t>{1, -1}));
    EXPECT_EQ(ranked.classes, (std::vector<int32_t>{1, 0, 1, 0}));
  }
}

TEST(RankClasses, ManyClassesAndAStride) {
  // 70,000 distinct 32-bit labels in rows of 300 read through a stride of 301 (the last column is not read).
  const int W = 300, H = 234;
  std::vector<uint32_t> labels(static_cast<size_t>(301) * H, 0xFFFFFFFFu);
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) labels[static_cast<size_t>(y) * 301 + x] = static_cast<uint32_t>(y * W + x) * 977u;
  }
  const auto ranked = korvane::RankClasses(korvane::ImageView<uint32_t>{labels.data(), W, H, 301});
  ASSERT_EQ(ranked.count(), W * H);
  for (int k = 0; k < ranked.count(); ++k) {
    EXPECT_EQ(ranked.values[static_cast<size_t>(k)], static_cast<int64_t>(k) * 977);
    EXPECT_EQ(ranked.classes[static_cast<size_t>(k)], k);
  }
}

}  // namespace
