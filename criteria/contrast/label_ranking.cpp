#include <algorithm>
#include <limits>
#include <new>
#include <numeric>
#include <type_traits>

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

// Label ranges up to the pixel count divided by this (and at least kDenseRangeFloor) are counted in a table
// indexed by value, of 8 bytes an entry: at most 4 bytes a pixel. Wider ones go through a hash table.
constexpr uint64_t kDensePixelsPerEntry = 2;
constexpr uint64_t kDenseRangeFloor = uint64_t{1} << 16;

// A label as an unsigned 64-bit key in the label type's own order shifted by a constant: for a >= b,
// Key(a) - Key(b) (modulo 2^64) is a - b.
template <typename T>
uint64_t Key(T v) {
  using Wide = std::conditional_t<std::is_signed<T>::value, int64_t, uint64_t>;
  return static_cast<uint64_t>(static_cast<Wide>(v));
}

template <typename T, typename Fn>
void ForEachLabel(const T* labels, ptrdiff_t stride, int W, int H, Fn fn) {
  for (int y = 0; y < H; ++y) {
    const T* row = labels + static_cast<ptrdiff_t>(y) * stride;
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

// Writes the renumbered map into the narrowest buffer that holds ranked.count() labels. rankOf(v) gives the rank
// of the value v, or a negative number for a value that was not counted (changed since): such a value ends the
// evaluation before it is stored.
template <typename T, typename RankOf>
void WriteRanks(const T* labels, ptrdiff_t stride, int W, int H, int threads, RankOf rankOf, RankedLabels& ranked) {
  const size_t pixels = static_cast<size_t>(W) * static_cast<size_t>(H);
  auto fill = [&](auto& buffer) {
    using Out = std::remove_pointer_t<decltype(buffer.data())>;
    buffer = std::remove_reference_t<decltype(buffer)>(pixels);
    RowsToColumns(labels, stride, W, H, buffer.data(), threads, [rankOf](T v) mutable {
      const int64_t rank = rankOf(v);
      if (rank < 0) FailContrastLabelsChanged();
      return static_cast<Out>(rank);
    });
  };
  if (ranked.count() <= 256) {
    fill(ranked.bytes);
  } else if (ranked.count() <= 65536) {
    fill(ranked.shorts);
  } else {
    fill(ranked.ints);
  }
}

// Values within [low, low + range): counted in a table indexed by value - low, which then maps to the rank.
template <typename T>
void RankDense(const T* labels, ptrdiff_t stride, int W, int H, int threads, T low, size_t range,
               RankedLabels& ranked) {
  const uint64_t base = Key(low);
  std::vector<int64_t> table(range, 0);
  ForEachLabel(labels, stride, W, H, [&](T v) {
    const uint64_t i = Key(v) - base;
    if (i >= range) FailContrastLabelsChanged();
    ++table[static_cast<size_t>(i)];
  });
  Histogram histogram;
  for (size_t i = 0; i < range; ++i) {
    if (table[i] == 0) continue;
    histogram.values.push_back(static_cast<int64_t>(static_cast<T>(base + i)));
    histogram.counts.push_back(table[i]);
  }
  const std::vector<int32_t> rank = RanksOf(histogram, ranked);
  // From here on the table maps a value to its rank, -1 for a value without pixels.
  size_t next = 0;
  for (size_t i = 0; i < range; ++i) table[i] = table[i] == 0 ? -1 : rank[next++];
  WriteRanks(
      labels, stride, W, H, threads,
      [&table, base, range](T v) {
        const uint64_t i = Key(v) - base;
        return i < range ? table[static_cast<size_t>(i)] : int64_t{-1};
      },
      ranked);
}

// Open-addressing table from a label key to a slot number, for values spread too widely for a table indexed by
// value. Slots are numbered in order of first appearance. At most half full, so every search ends.
class ValueSlots {
 public:
  // Returns the slot of key, adding it when it is new.
  size_t Insert(uint64_t key) {
    if (2 * (count_ + 1) > keys_.size()) Grow();
    size_t i = Home(key);
    while (used_[i] && keys_[i] != key) i = (i + 1) & mask_;
    if (!used_[i]) {
      used_[i] = 1;
      keys_[i] = key;
      slots_[i] = count_++;
    }
    return slots_[i];
  }
  // The slot of key, or -1 when it is absent.
  int64_t Find(uint64_t key) const {
    if (keys_.empty()) return -1;
    for (size_t i = Home(key); used_[i]; i = (i + 1) & mask_) {
      if (keys_[i] == key) return static_cast<int64_t>(slots_[i]);
    }
    return -1;
  }
  size_t size() const { return count_; }

 private:
  size_t Home(uint64_t key) const { return static_cast<size_t>((key * 0x9E3779B97F4A7C15ULL) >> 17) & mask_; }
  void Grow() {
    const std::vector<uint64_t> keys = std::move(keys_);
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

  std::vector<uint64_t> keys_;
  std::vector<uint8_t> used_;
  std::vector<size_t> slots_;
  size_t mask_ = 0;
  size_t count_ = 0;
};

// Values spread too widely for a table indexed by value: counted through a hash table (runs of equal values
// looked up once), the distinct values sorted, and every pixel mapped through the table to its rank.
template <typename T>
void RankSparse(const T* labels, ptrdiff_t stride, int W, int H, int threads, RankedLabels& ranked) {
  ValueSlots slots;
  std::vector<int64_t> slotCounts;
  std::vector<T> slotValues;
  for (int y = 0; y < H; ++y) {
    const T* row = labels + static_cast<ptrdiff_t>(y) * stride;
    for (int x = 0; x < W;) {
      const T v = row[x];
      int end = x + 1;
      while (end < W && row[end] == v) ++end;
      const size_t slot = slots.Insert(Key(v));
      if (slot == slotCounts.size()) {
        slotCounts.push_back(0);
        slotValues.push_back(v);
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
    histogram.values.push_back(static_cast<int64_t>(slotValues[slot]));
    histogram.counts.push_back(slotCounts[slot]);
  }
  const std::vector<int32_t> rank = RanksOf(histogram, ranked);
  std::vector<int32_t> slotRank(slots.size());
  for (size_t i = 0; i < byValue.size(); ++i) slotRank[byValue[i]] = rank[i];
  // Down a column, neighbours mostly share their label: the last one found is tried first.
  WriteRanks(
      labels, stride, W, H, threads,
      [&slots, &slotRank, last = T{0}, lastRank = int64_t{-1}](T v) mutable {
        if (lastRank < 0 || v != last) {
          const int64_t slot = slots.Find(Key(v));
          if (slot < 0) return int64_t{-1};
          last = v;
          lastRank = slotRank[static_cast<size_t>(slot)];
        }
        return lastRank;
      },
      ranked);
}

}  // namespace

template <typename T>
RankedLabels RankLabels(const T* labels, ptrdiff_t stride, int W, int H, int threads) {
  RankedLabels ranked;
  if constexpr (sizeof(T) <= 2) {
    // Every value of the type has its entry.
    RankDense(labels, stride, W, H, threads, std::numeric_limits<T>::min(), size_t{1} << (8 * sizeof(T)), ranked);
  } else {
    T low = std::numeric_limits<T>::max();
    T high = std::numeric_limits<T>::min();
    ForEachLabel(labels, stride, W, H, [&](T v) {
      low = std::min(low, v);
      high = std::max(high, v);
    });
    // In unsigned arithmetic: exact even across the whole 64-bit range.
    const uint64_t spread = Key(high) - Key(low);
    const uint64_t pixels = static_cast<uint64_t>(W) * static_cast<uint64_t>(H);
    if (spread < std::max(kDenseRangeFloor, pixels / kDensePixelsPerEntry)) {
      RankDense(labels, stride, W, H, threads, low, static_cast<size_t>(spread) + 1, ranked);
    } else {
      RankSparse(labels, stride, W, H, threads, ranked);
    }
  }
  return ranked;
}

#define KORVANE_RANK_LABELS(T) template RankedLabels RankLabels<T>(const T*, ptrdiff_t, int, int, int);
KORVANE_FOR_EACH_LABEL_TYPE(KORVANE_RANK_LABELS)
#undef KORVANE_RANK_LABELS

}  // namespace korvane
