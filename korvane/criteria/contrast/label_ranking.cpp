#include <algorithm>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include <korvane/base/parallel_bands.h>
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
// Bands of rows count in tables of their own while these take at most this many bytes a pixel together.
constexpr uint64_t kBandTableBytesPerPixel = 1;
// Lines of the small caches in front of the hash table: a few times the labels that neighbouring rows repeat.
constexpr int kCacheBits = 12;
constexpr size_t kCacheLines = size_t{1} << kCacheBits;

// A label as an unsigned 64-bit key in the label type's own order shifted by a constant: for a >= b,
// Key(a) - Key(b) (modulo 2^64) is a - b.
template <typename T>
uint64_t Key(T v) {
  using Wide = std::conditional_t<std::is_signed<T>::value, int64_t, uint64_t>;
  return static_cast<uint64_t>(static_cast<Wide>(v));
}

// Calls fn(value, count) for every run of equal values along the rows y0..y1-1.
template <typename T, typename Fn>
void ForEachRun(const T* labels, ptrdiff_t stride, int W, int y0, int y1, Fn fn) {
  for (int y = y0; y < y1; ++y) {
    const T* row = labels + static_cast<ptrdiff_t>(y) * stride;
    for (int x = 0; x < W;) {
      const T v = row[x];
      int end = x + 1;
      while (end < W && row[end] == v) ++end;
      fn(v, int64_t{end - x});
      x = end;
    }
  }
}

// The smallest and largest label, by bands of rows on up to `threads` threads.
template <typename T>
std::pair<T, T> LabelRange(const T* labels, ptrdiff_t stride, int W, int H, int threads) {
  const int parts = BandCount(H, threads);
  std::vector<std::pair<T, T>> bands(static_cast<size_t>(parts),
                                     {std::numeric_limits<T>::max(), std::numeric_limits<T>::min()});
  ForEachBand(H, parts, [&](int part, int y0, int y1) {
    T low = std::numeric_limits<T>::max();
    T high = std::numeric_limits<T>::min();
    for (int y = y0; y < y1; ++y) {
      const T* row = labels + static_cast<ptrdiff_t>(y) * stride;
      for (int x = 0; x < W; ++x) {
        low = std::min(low, row[x]);
        high = std::max(high, row[x]);
      }
    }
    bands[static_cast<size_t>(part)] = {low, high};
  });
  std::pair<T, T> range = bands[0];
  for (const auto& band : bands) range = {std::min(range.first, band.first), std::max(range.second, band.second)};
  return range;
}

// Pixel counts of the values base .. base + range - 1 (as keys), indexed by value - base: counted by bands of rows
// when a table per band stays within kBandTableBytesPerPixel bytes a pixel, otherwise in one table. Counts are
// integers, so the bands add up to the same table in any order.
template <typename T>
std::vector<int64_t> CountInRange(const T* labels, ptrdiff_t stride, int W, int H, int threads, uint64_t base,
                                  size_t range) {
  const uint64_t pixels = static_cast<uint64_t>(W) * static_cast<uint64_t>(H);
  int parts = BandCount(H, threads);
  if (static_cast<uint64_t>(range) * sizeof(int64_t) * static_cast<uint64_t>(parts) >
      pixels * kBandTableBytesPerPixel) {
    parts = 1;
  }
  std::vector<std::vector<int64_t>> bands(static_cast<size_t>(parts));
  ForEachBand(H, parts, [&](int part, int y0, int y1) {
    std::vector<int64_t> table(range, 0);
    ForEachRun(labels, stride, W, y0, y1, [&](T v, int64_t count) {
      const uint64_t i = Key(v) - base;
      if (i >= range) FailContrastLabelsChanged();
      table[static_cast<size_t>(i)] += count;
    });
    bands[static_cast<size_t>(part)] = std::move(table);
  });
  std::vector<int64_t> table = std::move(bands[0]);
  for (size_t p = 1; p < bands.size(); ++p) {
    for (size_t i = 0; i < range; ++i) table[i] += bands[p][i];
  }
  return table;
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
  std::vector<int64_t> table = CountInRange(labels, stride, W, H, threads, base, range);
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

// The multiplicative hash of a key, its top `bits` bits.
inline size_t HashOf(uint64_t key, int bits) {
  return static_cast<size_t>((key * 0x9E3779B97F4A7C15ULL) >> (64 - bits));
}

// Open-addressing table from a label key to a number (a pixel count, later a rank), for values spread too widely
// for a table indexed by value. Key and number share one entry, so that a lookup touches one cache line. The key
// that marks free entries is kept aside. At most half full, so every search ends.
class KeyTable {
 public:
  // The number of key, added with 0 when it is new.
  int64_t& At(uint64_t key) {
    if (key == kFree) {
      if (!hasFreeKey_) ++count_;
      hasFreeKey_ = true;
      return freeKeyNumber_;
    }
    size_t i = Slot(key);
    if (entries_.empty() || entries_[i].key == kFree) {
      if (2 * (count_ + 1) > entries_.size()) {
        Grow();
        i = Slot(key);
      }
      entries_[i] = Entry{key, 0};
      ++count_;
    }
    return entries_[i].number;
  }
  // The number of key, or nullptr when it is absent.
  const int64_t* Find(uint64_t key) const {
    if (key == kFree) return hasFreeKey_ ? &freeKeyNumber_ : nullptr;
    if (entries_.empty()) return nullptr;
    for (size_t i = HashOf(key, bits_); entries_[i].key != kFree; i = (i + 1) & mask_) {
      if (entries_[i].key == key) return &entries_[i].number;
    }
    return nullptr;
  }
  size_t size() const { return count_; }
  // fn(key, number&) for every key, in no particular order.
  template <typename Fn>
  void ForEach(Fn fn) {
    for (Entry& e : entries_) {
      if (e.key != kFree) fn(e.key, e.number);
    }
    if (hasFreeKey_) fn(kFree, freeKeyNumber_);
  }

 private:
  struct Entry {
    uint64_t key;
    int64_t number;
  };
  static constexpr uint64_t kFree = ~uint64_t{0};

  // The entry that holds key, or the free entry where it would go (0 for an empty table).
  size_t Slot(uint64_t key) const {
    if (entries_.empty()) return 0;
    size_t i = HashOf(key, bits_);
    while (entries_[i].key != kFree && entries_[i].key != key) i = (i + 1) & mask_;
    return i;
  }

  void Grow() {
    const std::vector<Entry> entries = std::move(entries_);
    bits_ = std::max(10, bits_ + 1);
    entries_.assign(size_t{1} << bits_, Entry{kFree, 0});
    mask_ = entries_.size() - 1;
    for (const Entry& e : entries) {
      if (e.key == kFree) continue;
      size_t i = HashOf(e.key, bits_);
      while (entries_[i].key != kFree) i = (i + 1) & mask_;
      entries_[i] = e;
    }
  }

  std::vector<Entry> entries_;
  int bits_ = 9;
  size_t mask_ = 0;
  size_t count_ = 0;
  bool hasFreeKey_ = false;
  int64_t freeKeyNumber_ = 0;
};

// Pixel counts gathered in a few thousand direct-mapped lines before they reach a KeyTable: neighbouring rows
// repeat the same few hundred labels, whose counts then stay in the cache. A label pushed out of its line adds
// its count to the table; Flush adds the rest.
class CountingCache {
 public:
  explicit CountingCache(KeyTable& table) : table_(table), lines_(kCacheLines, Line{0, 0}) {}
  void Add(uint64_t key, int64_t count) {
    Line& line = lines_[HashOf(key, kCacheBits)];
    if (line.key != key) {
      if (line.count != 0) table_.At(line.key) += line.count;
      line = Line{key, 0};
    }
    line.count += count;
  }
  void Flush() {
    for (Line& line : lines_) {
      if (line.count != 0) table_.At(line.key) += line.count;
      line = Line{0, 0};
    }
  }

 private:
  struct Line {
    uint64_t key;
    int64_t count;  // 0: the line holds nothing to add
  };
  KeyTable& table_;
  std::vector<Line> lines_;
};

// The rank of a label key from a KeyTable of ranks, through direct-mapped lines that keep the ranks of the labels
// met lately and the last label looked up. Each band of the renumbering takes its own copy.
class RankCache {
 public:
  explicit RankCache(const KeyTable& ranks) : ranks_(&ranks), lines_(kCacheLines, Line{0, -1}) {}
  // The rank of key, or -1 for a key without a rank.
  int64_t operator()(uint64_t key) {
    if (key == last_ && lastRank_ >= 0) return lastRank_;
    Line& line = lines_[HashOf(key, kCacheBits)];
    if (line.rank < 0 || line.key != key) {
      const int64_t* rank = ranks_->Find(key);
      if (rank == nullptr) return -1;
      line = Line{key, *rank};
    }
    last_ = key;
    lastRank_ = line.rank;
    return lastRank_;
  }

 private:
  struct Line {
    uint64_t key;
    int64_t rank;  // -1: empty
  };
  const KeyTable* ranks_;
  std::vector<Line> lines_;
  uint64_t last_ = 0;
  int64_t lastRank_ = -1;
};

// Pixel counts of every label key, counted by bands of rows (each with its own table), the bands then added.
template <typename T>
KeyTable CountKeys(const T* labels, ptrdiff_t stride, int W, int H, int threads) {
  const int parts = BandCount(H, threads);
  std::vector<KeyTable> bands(static_cast<size_t>(parts));
  ForEachBand(H, parts, [&](int part, int y0, int y1) {
    KeyTable table;
    CountingCache cache(table);
    ForEachRun(labels, stride, W, y0, y1, [&](T v, int64_t count) { cache.Add(Key(v), count); });
    cache.Flush();
    bands[static_cast<size_t>(part)] = std::move(table);
  });
  KeyTable counts = std::move(bands[0]);
  for (size_t p = 1; p < bands.size(); ++p) {
    bands[p].ForEach([&counts](uint64_t key, int64_t count) { counts.At(key) += count; });
    bands[p] = KeyTable();
  }
  return counts;
}

// Values spread too widely for a table indexed by value: counted through a hash table, the distinct values sorted,
// and every pixel mapped through the table to its rank.
template <typename T>
void RankSparse(const T* labels, ptrdiff_t stride, int W, int H, int threads, RankedLabels& ranked) {
  KeyTable table = CountKeys(labels, stride, W, H, threads);
  // The histogram in increasing value order: keys compare as the label type's values.
  std::vector<std::pair<uint64_t, int64_t>> entries;
  entries.reserve(table.size());
  table.ForEach([&entries](uint64_t key, int64_t count) { entries.emplace_back(key, count); });
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    if constexpr (std::is_signed<T>::value) {
      return static_cast<int64_t>(a.first) < static_cast<int64_t>(b.first);
    } else {
      return a.first < b.first;
    }
  });
  Histogram histogram;
  histogram.values.reserve(entries.size());
  histogram.counts.reserve(entries.size());
  for (const auto& entry : entries) {
    histogram.values.push_back(static_cast<int64_t>(entry.first));
    histogram.counts.push_back(entry.second);
  }
  const std::vector<int32_t> rank = RanksOf(histogram, ranked);
  // From here on the table maps a key to its rank.
  for (size_t i = 0; i < entries.size(); ++i) table.At(entries[i].first) = rank[i];
  WriteRanks(
      labels, stride, W, H, threads, [cache = RankCache(table)](T v) mutable { return cache(Key(v)); }, ranked);
}

}  // namespace

template <typename T>
RankedLabels RankLabels(const T* labels, ptrdiff_t stride, int W, int H, int threads) {
  RankedLabels ranked;
  if constexpr (sizeof(T) <= 2) {
    // Every value of the type has its entry.
    RankDense(labels, stride, W, H, threads, std::numeric_limits<T>::min(), size_t{1} << (8 * sizeof(T)), ranked);
  } else {
    const auto [low, high] = LabelRange(labels, stride, W, H, threads);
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
