// The renumbering of integer labels by decreasing pixel count (ties to the lower value) against a plain count in an
// ordered map, on every counting path: values in a narrow range (one table, or a table per band of rows), values
// spread over the whole type (the hash table and its caches), the extreme values of each type, and thread counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <random>
#include <vector>

#include <korvane/criteria/contrast/label_ranking.h>

namespace {

using korvane::RankedLabels;
using korvane::RankLabels;

// A W x H map of labels, row y at labels + y * stride.
template <typename T>
struct LabelMap {
  int W = 0, H = 0;
  ptrdiff_t stride = 0;
  std::vector<T> labels;
  T At(int x, int y) const { return labels[static_cast<size_t>(y) * static_cast<size_t>(stride) + x]; }
};

// Counts in an ordered map, then sorts by decreasing count with ties to the lower value.
template <typename T>
std::vector<std::pair<T, int64_t>> PlainRanking(const LabelMap<T>& m) {
  std::map<T, int64_t> counts;
  for (int y = 0; y < m.H; ++y)
    for (int x = 0; x < m.W; ++x) ++counts[m.At(x, y)];
  std::vector<std::pair<T, int64_t>> ranking(counts.begin(), counts.end());
  std::stable_sort(ranking.begin(), ranking.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  return ranking;
}

template <typename T>
void ExpectPlainRanking(const LabelMap<T>& m, int threads) {
  SCOPED_TRACE(testing::Message() << m.W << " x " << m.H << ", " << sizeof(T) << "-byte labels, " << threads
                                  << " threads");
  const std::vector<std::pair<T, int64_t>> plain = PlainRanking(m);
  const RankedLabels ranked = RankLabels(m.labels.data(), m.stride, m.W, m.H, threads);
  ASSERT_EQ(static_cast<size_t>(ranked.count()), plain.size());
  std::map<T, int64_t> rankOf;
  for (size_t j = 0; j < plain.size(); ++j) {
    ASSERT_EQ(ranked.values[j], static_cast<int64_t>(plain[j].first)) << "rank " << j;
    ASSERT_EQ(ranked.sizes[j], plain[j].second) << "rank " << j;
    rankOf[plain[j].first] = static_cast<int64_t>(j);
  }
  ranked.Visit([&](const auto* columns) {
    for (int x = 0; x < m.W; ++x)
      for (int y = 0; y < m.H; ++y)
        ASSERT_EQ(static_cast<int64_t>(columns[static_cast<size_t>(x) * m.H + y]), rankOf[m.At(x, y)])
            << "at (" << x << ", " << y << ")";
  });
}

// A map whose pixel i (row-major) gets value(k) for k drawn from 0..distinct-1 in runs of 1..maxRun pixels along
// the rows, with `extra` unused elements at the end of every row.
template <typename T, typename Value>
LabelMap<T> RandomMap(std::mt19937_64& random, int W, int H, int extra, int distinct, int maxRun, Value value) {
  LabelMap<T> m{W, H, W + extra, std::vector<T>(static_cast<size_t>(W + extra) * H, T{0})};
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W;) {
      const T v = value(static_cast<int64_t>(random() % static_cast<uint64_t>(distinct)));
      const int run = 1 + static_cast<int>(random() % static_cast<uint64_t>(maxRun));
      for (int k = 0; k < run && x < W; ++k, ++x) m.labels[static_cast<size_t>(y) * (W + extra) + x] = v;
    }
  }
  return m;
}

template <typename T>
void ExpectPlainRankingOnEveryThreadCount(const LabelMap<T>& m) {
  for (const int threads : {1, 2, 3, 7, 300}) ExpectPlainRanking(m, threads);
}

// Narrow ranges: 0..N-1, 1..N and a small range of negative values, counted in a table indexed by value (one per
// band of rows where they are small enough).
TEST(RankLabels, DenseRangesMatchAPlainCount) {
  std::mt19937_64 random(3);
  for (const int distinct : {1, 2, 256, 5000}) {
    SCOPED_TRACE(testing::Message() << distinct << " values");
    ExpectPlainRankingOnEveryThreadCount(
        RandomMap<int64_t>(random, 301, 263, 0, distinct, 9, [](int64_t k) { return k; }));
    ExpectPlainRankingOnEveryThreadCount(
        RandomMap<int32_t>(random, 173, 211, 5, distinct, 4, [](int64_t k) { return static_cast<int32_t>(k + 1); }));
    ExpectPlainRankingOnEveryThreadCount(
        RandomMap<uint32_t>(random, 97, 64, 1, distinct, 3, [](int64_t k) { return static_cast<uint32_t>(k); }));
    ExpectPlainRankingOnEveryThreadCount(
        RandomMap<int64_t>(random, 64, 97, 2, distinct, 1, [](int64_t k) { return -3 * k - 17; }));
  }
}

// Values spread over the whole type go through the hash table: the extreme values of each type (among them the
// all-ones pattern, -1 as a signed value), 0, and many distinct values that fill and grow the table and push one
// another out of the counting caches.
TEST(RankLabels, SpreadValuesMatchAPlainCount) {
  std::mt19937_64 random(11);
  const int64_t signed64[] = {
      std::numeric_limits<int64_t>::min(), -1, 0, 1, std::numeric_limits<int64_t>::max(), -1000000000007LL, 42};
  const uint64_t unsigned64[] = {
      0, 1, std::numeric_limits<uint64_t>::max(), uint64_t{1} << 63, (uint64_t{1} << 63) - 1, 12345678901234567ULL};
  const int32_t signed32[] = {std::numeric_limits<int32_t>::min(), -1, 0, std::numeric_limits<int32_t>::max()};
  const uint32_t unsigned32[] = {0, std::numeric_limits<uint32_t>::max(), 1u << 31, 7};
  for (const int maxRun : {1, 6}) {
    ExpectPlainRankingOnEveryThreadCount(
        RandomMap<int64_t>(random, 131, 77, 3, 7, maxRun, [&](int64_t k) { return signed64[k]; }));
    ExpectPlainRankingOnEveryThreadCount(
        RandomMap<uint64_t>(random, 77, 131, 0, 6, maxRun, [&](int64_t k) { return unsigned64[k]; }));
    ExpectPlainRankingOnEveryThreadCount(
        RandomMap<int32_t>(random, 333, 257, 0, 4, maxRun, [&](int64_t k) { return signed32[k]; }));
    ExpectPlainRankingOnEveryThreadCount(
        RandomMap<uint32_t>(random, 257, 333, 1, 4, maxRun, [&](int64_t k) { return unsigned32[k]; }));
  }
  // Many distinct values, far apart, with the all-ones pattern among them.
  std::vector<int64_t> spread(20000);
  for (auto& v : spread) v = static_cast<int64_t>(random());
  spread[7] = -1;
  spread[8] = std::numeric_limits<int64_t>::min();
  for (const int maxRun : {1, 13}) {
    ExpectPlainRankingOnEveryThreadCount(
        RandomMap<int64_t>(random, 400, 300, 0, 20000, maxRun, [&](int64_t k) { return spread[k]; }));
    ExpectPlainRankingOnEveryThreadCount(RandomMap<uint64_t>(
        random, 300, 400, 2, 20000, maxRun, [&](int64_t k) { return static_cast<uint64_t>(spread[k]) * 7919; }));
  }
}

}  // namespace
