#include <algorithm>
#include <limits>
#include <new>
#include <numeric>

#include <korvane/criteria/contrast/column_layout.h>
#include <korvane/criteria/contrast/contrast_failures.h>
#include <korvane/criteria/contrast/label_ranking.h>
#include <korvane/image/image_gris.h>
#include <korvane/image/level_counts.h>

namespace korvane {

// Pixel count of every grey level of the segmentation: each row band counted on its own, then the bands added.
void CountLevels(const ImageGris& segmentation, int threads, int64_t (&counts)[256]) {
  struct BandCounts {
    int64_t levels[256] = {};
  };
  const int W = segmentation.GetLargeur();
  const int H = segmentation.GetHauteur();
  const int parts = BandCount(H, threads);
  std::vector<BandCounts> partial(static_cast<size_t>(parts));
  ForEachBand(H, parts, [&](int part, int y0, int y1) {
    AjouterHistogramme(segmentation, W, y0, y1, partial[static_cast<size_t>(part)].levels);
  });
  std::fill(std::begin(counts), std::end(counts), 0);
  for (const BandCounts& band : partial) {
    for (int v = 0; v < 256; ++v) counts[v] += band.levels[v];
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
  const std::vector<int32_t> order = OrderByDecreasingCount(histogram.counts.data(), K);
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
  ForEachLabel(labels, stride, W, H,
               [&](int64_t v) { ++table[static_cast<size_t>(static_cast<uint64_t>(v) - static_cast<uint64_t>(low))]; });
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

// Open-addressing table from label value to a slot number, for values spread too widely for a table indexed by
// value. Slots are numbered in order of first appearance.
class ValueSlots {
 public:
  // Returns the slot of v, adding it when it is new.
  size_t Insert(int64_t v) {
    if (2 * (count_ + 1) > keys_.size()) Grow();
    size_t i = Home(v);
    while (used_[i] && keys_[i] != v) i = (i + 1) & mask_;
    if (!used_[i]) {
      used_[i] = 1;
      keys_[i] = v;
      slots_[i] = count_++;
    }
    return slots_[i];
  }
  // The slot of a value known to be present.
  size_t Find(int64_t v) const {
    size_t i = Home(v);
    while (keys_[i] != v) i = (i + 1) & mask_;
    return slots_[i];
  }
  size_t size() const { return count_; }

 private:
  size_t Home(int64_t v) const {
    return static_cast<size_t>((static_cast<uint64_t>(v) * 0x9E3779B97F4A7C15ULL) >> 17) & mask_;
  }
  void Grow() {
    const std::vector<int64_t> keys = std::move(keys_);
    const std::vector<uint8_t> used = std::move(used_);
    const std::vector<size_t> slots = std::move(slots_);
    const size_t capacity = std::max<size_t>(1024, 2 * keys.size());
    keys_.assign(capacity, 0);
    used_.assign(capacity, 0);
    slots_.assign(capacity, 0);
    mask_ = capacity - 1;
    for (size_t k = 0; k < keys.size(); ++k) {
      if (!used[k]) continue;
      size_t i = Home(keys[k]);
      while (used_[i]) i = (i + 1) & mask_;
      used_[i] = 1;
      keys_[i] = keys[k];
      slots_[i] = slots[k];
    }
  }

  std::vector<int64_t> keys_;
  std::vector<uint8_t> used_;
  std::vector<size_t> slots_;
  size_t mask_ = 0;
  size_t count_ = 0;
};

// Values spread too widely for a table indexed by value: counted through a hash table (runs of equal values
// looked up once), the distinct values sorted, and every pixel mapped through the table to its rank.
void RankSparse(const int64_t* labels, ptrdiff_t stride, int W, int H, int threads, RankedLabels& ranked) {
  ValueSlots slots;
  std::vector<int64_t> slotCounts;
  std::vector<int64_t> slotValues;
  for (int y = 0; y < H; ++y) {
    const int64_t* row = labels + static_cast<ptrdiff_t>(y) * stride;
    for (int x = 0; x < W;) {
      int end = x + 1;
      while (end < W && row[end] == row[x]) ++end;
      const size_t slot = slots.Insert(row[x]);
      if (slot == slotCounts.size()) {
        slotCounts.push_back(0);
        slotValues.push_back(row[x]);
      }
      slotCounts[slot] += end - x;
      x = end;
    }
  }
  // The histogram in increasing value order.
  std::vector<size_t> byValue(slots.size());
  std::iota(byValue.begin(), byValue.end(), size_t{0});
  std::sort(byValue.begin(), byValue.end(), [&](size_t a, size_t b) { return slotValues[a] < slotValues[b]; });
  Histogram histogram;
  for (size_t slot : byValue) {
    histogram.values.push_back(slotValues[slot]);
    histogram.counts.push_back(slotCounts[slot]);
  }
  const std::vector<int32_t> rank = RanksOf(histogram, ranked);
  std::vector<int32_t> slotRank(slots.size());
  for (size_t i = 0; i < byValue.size(); ++i) slotRank[byValue[i]] = rank[i];
  // Down a column, neighbours mostly share their label: the last one found is tried first.
  RowsToColumns(labels, stride, W, H, ranked.columns.data(), threads,
                [&, last = int64_t{0}, lastRank = int32_t{-1}](int64_t v) mutable {
                  if (lastRank < 0 || v != last) {
                    last = v;
                    lastRank = slotRank[slots.Find(v)];
                  }
                  return lastRank;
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
