#include "criteria/contrast/label_ranking.h"

#include <algorithm>
#include <array>
#include <limits>
#include <new>
#include <numeric>

#include "criteria/contrast/column_layout.h"
#include "criteria/contrast/contrast_failures.h"
#include "image/image_gris.h"

namespace korvane {

int LabelsByFrequency(const int64_t (&counts)[256], int (&table)[256]) {
  std::fill(std::begin(table), std::end(table), -1);
  int next = 0;
  for (;;) {
    int best = -1;
    for (int level = 0; level < 256; ++level) {
      if (table[level] < 0 && counts[level] > 0 && (best < 0 || counts[level] > counts[best])) best = level;
    }
    if (best < 0) return next;
    table[best] = next++;
  }
}

// Pixel count of every grey level of the segmentation, counted by row bands in parallel; four interleaved
// tables per band keep runs of equal levels from waiting on one counter.
void CountLevels(const ImageGris& segmentation, int threads, int64_t (&counts)[256]) {
  const int W = segmentation.GetLargeur();
  const int H = segmentation.GetHauteur();
  const int parts = std::max(1, std::min(threads, H));
  std::vector<std::array<int64_t, 4 * 256>> partial(parts);
  ForEachBand(H, parts, [&](int part, int y0, int y1) {
    std::array<int64_t, 4 * 256>& c = partial[part];
    c.fill(0);
    for (int y = y0; y < y1; ++y) {
      const unsigned char* row = segmentation.Ligne(y);
      int x = 0;
      for (; x + 4 <= W; x += 4) {
        ++c[row[x]];
        ++c[256 + row[x + 1]];
        ++c[512 + row[x + 2]];
        ++c[768 + row[x + 3]];
      }
      for (; x < W; ++x) ++c[row[x]];
    }
  });
  std::fill(std::begin(counts), std::end(counts), 0);
  for (const auto& c : partial) {
    for (int i = 0; i < 4 * 256; ++i) counts[i % 256] += c[static_cast<size_t>(i)];
  }
}

namespace {

// Label ranges up to this many times the pixel count (and at least this small) are counted in a table indexed
// by value; wider ones are sorted.
constexpr uint64_t kDenseRangePerPixel = 2;
constexpr uint64_t kDenseRangeFloor = uint64_t{1} << 16;

template <typename Fn>
void ForEachLabel(const int64_t* labels, ptrdiff_t stride, int W, int H, Fn fn) {
  for (int y = 0; y < H; ++y) {
    const int64_t* row = labels + static_cast<ptrdiff_t>(y) * stride;
    for (int x = 0; x < W; ++x) fn(row[x]);
  }
}

// Distinct values in increasing order with their pixel counts.
struct Histogram {
  std::vector<int64_t> values;
  std::vector<int64_t> counts;
};

// Renumbered labels from a histogram: by decreasing count, ties to the lower value (the histogram is in increasing
// value order and the sort is stable). rank[i] is the new label of histogram entry i.
std::vector<int32_t> RanksOf(const Histogram& histogram, RankedLabels& ranked) {
  const size_t K = histogram.values.size();
  if (K > static_cast<size_t>(std::numeric_limits<int32_t>::max())) FailContrastTooManyRegions();
  std::vector<int32_t> order(K);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](int32_t a, int32_t b) { return histogram.counts[a] > histogram.counts[b]; });
  std::vector<int32_t> rank(K);
  ranked.values.resize(K);
  ranked.sizes.resize(K);
  for (size_t j = 0; j < K; ++j) {
    rank[static_cast<size_t>(order[j])] = static_cast<int32_t>(j);
    ranked.values[j] = histogram.values[static_cast<size_t>(order[j])];
    ranked.sizes[j] = histogram.counts[static_cast<size_t>(order[j])];
  }
  return rank;
}

// Values within [low, low + range): counted in a table indexed by value - low, which then maps to the rank.
void RankDense(const int64_t* labels, ptrdiff_t stride, int W, int H, int threads, int64_t low, size_t range,
               RankedLabels& ranked) {
  std::vector<int64_t> table(range, 0);
  ForEachLabel(labels, stride, W, H, [&](int64_t v) { ++table[static_cast<size_t>(static_cast<uint64_t>(v) -
                                                                                  static_cast<uint64_t>(low))]; });
  Histogram histogram;
  for (size_t i = 0; i < range; ++i) {
    if (table[i] == 0) continue;
    histogram.values.push_back(static_cast<int64_t>(static_cast<uint64_t>(low) + i));
    histogram.counts.push_back(table[i]);
  }
  const std::vector<int32_t> rank = RanksOf(histogram, ranked);
  for (size_t i = 0; i < rank.size(); ++i) {
    table[static_cast<size_t>(static_cast<uint64_t>(histogram.values[i]) - static_cast<uint64_t>(low))] = rank[i];
  }
  RowsToColumns(labels, stride, W, H, ranked.columns.data(), threads, [&](int64_t v) {
    return static_cast<int32_t>(table[static_cast<size_t>(static_cast<uint64_t>(v) - static_cast<uint64_t>(low))]);
  });
}

// Values spread too widely for a table: sorted, and every pixel finds its value by binary search.
void RankSparse(const int64_t* labels, ptrdiff_t stride, int W, int H, int threads, RankedLabels& ranked) {
  std::vector<int64_t> all;
  all.reserve(static_cast<size_t>(W) * static_cast<size_t>(H));
  ForEachLabel(labels, stride, W, H, [&](int64_t v) { all.push_back(v); });
  std::sort(all.begin(), all.end());
  Histogram histogram;
  for (size_t i = 0; i < all.size();) {
    size_t end = i + 1;
    while (end < all.size() && all[end] == all[i]) ++end;
    histogram.values.push_back(all[i]);
    histogram.counts.push_back(static_cast<int64_t>(end - i));
    i = end;
  }
  std::vector<int64_t>().swap(all);
  const std::vector<int32_t> rank = RanksOf(histogram, ranked);
  const std::vector<int64_t>& values = histogram.values;
  RowsToColumns(labels, stride, W, H, ranked.columns.data(), threads, [&](int64_t v) {
    return rank[static_cast<size_t>(std::lower_bound(values.begin(), values.end(), v) - values.begin())];
  });
}

}  // namespace

RankedLabels RankLabels(const int64_t* labels, ptrdiff_t stride, int W, int H, int threads) {
  RankedLabels ranked;
  const uint64_t pixels = static_cast<uint64_t>(W) * static_cast<uint64_t>(H);
  ranked.columns = LargeBuffer<int32_t>(static_cast<size_t>(pixels));
  int64_t low = std::numeric_limits<int64_t>::max();
  int64_t high = std::numeric_limits<int64_t>::min();
  ForEachLabel(labels, stride, W, H, [&](int64_t v) {
    low = std::min(low, v);
    high = std::max(high, v);
  });
  // high - low in unsigned arithmetic: exact even across the whole int64 range.
  const uint64_t spread = static_cast<uint64_t>(high) - static_cast<uint64_t>(low);
  const uint64_t denseLimit = std::max(kDenseRangeFloor, kDenseRangePerPixel * pixels);
  if (spread < denseLimit) {
    RankDense(labels, stride, W, H, threads, low, static_cast<size_t>(spread) + 1, ranked);
  } else {
    RankSparse(labels, stride, W, H, threads, ranked);
  }
  return ranked;
}

}  // namespace korvane
