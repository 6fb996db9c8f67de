/*
 * Numbers the classes of a label map of any integer type by decreasing pixel count. RankClasses
 * maps every label to an order-keeping unsigned key, finds the lowest and highest keys in one
 * pass, then counts either in a table indexed by key (a narrow range) or by sorting all keys (a
 * wide one). Both paths sort the distinct keys by frequency, then read the labels again to write
 * each pixel's class number. A key the second pass meets that the first did not count is refused
 * as a concurrent change.
 */
#include <algorithm>
#include <limits>
#include <string>
#include <type_traits>

#include <korvane/base/failure.h>
#include <korvane/base/label_types.h>
#include <korvane/criteria/global/class_ranking.h>

namespace korvane {
namespace {

// A label as an unsigned key in the label type's own order: signed labels are offset by 2^63.
template <typename T>
uint64_t Key(T v) {
  // Flipping the sign bit keeps the signed order among unsigned keys: INT64_MIN maps to 0, -1 to
  // 2^63 - 1 and 0 to 2^63.
  if constexpr (std::is_signed<T>::value) {
    return static_cast<uint64_t>(static_cast<int64_t>(v)) ^ (uint64_t{1} << 63);
  } else {
    return static_cast<uint64_t>(v);
  }
}

// Inverts Key, so a signed label comes back unchanged.
template <typename T>
int64_t ValueOfKey(uint64_t key) {
  if constexpr (std::is_signed<T>::value) {
    return static_cast<int64_t>(key ^ (uint64_t{1} << 63));
  } else {
    return static_cast<int64_t>(key);
  }
}

// Reached only from the second reading of the labels, when a key falls outside what the first
// reading counted.
[[noreturn]] void LabelsChanged() {
  Refuse(FailureKind::Argument, "the class map changed while it was read; pass an array that no other thread writes");
}

// Key ranges up to this many entries per pixel (and at least kDenseFloor) are counted in a table indexed by key.
constexpr uint64_t kDenseEntriesPerPixel = 2;
// Example: 1000 pixels use the dense table for ranges below 65536 (the floor); 1,000,000 pixels
// use it for ranges below 2,000,000.
constexpr uint64_t kDenseFloor = uint64_t{1} << 16;

struct KeyCount {
  uint64_t key;
  int64_t count;
};

// Orders the distinct keys as the classes are numbered: decreasing count, equal counts the lower key first.
void SortByFrequency(std::vector<KeyCount>& keys) {
  std::sort(keys.begin(), keys.end(), [](const KeyCount& a, const KeyCount& b) {
    return a.count != b.count ? a.count > b.count : a.key < b.key;
  });
}

template <typename T, typename Fn>
void ForEachLabel(ImageView<T> labels, Fn fn) {
  for (int y = 0; y < labels.height; ++y) {
    const T* row = labels.Row(y);
    for (int x = 0; x < labels.width; ++x) fn(static_cast<size_t>(y) * labels.width + x, Key(row[x]));
  }
}

// Numbering through a table indexed by key - low.
template <typename T>
void RankDense(ImageView<T> labels, uint64_t low, uint64_t range, RankedClasses& out) {
  // range is high - low, so range + 1 slots cover both ends; RankClasses only calls this when
  // range is below the dense limit, so the size stays bounded.
  std::vector<int32_t> table(static_cast<size_t>(range) + 1, 0);
  ForEachLabel(labels, [&](size_t, uint64_t key) {
    const uint64_t slot = key - low;
    // A key below low wraps to a huge slot, so this one test catches keys beyond both ends.
    if (slot > range) LabelsChanged();
    ++table[static_cast<size_t>(slot)];
  });
  std::vector<KeyCount> keys;
  for (size_t slot = 0; slot < table.size(); ++slot) {
    if (table[slot] > 0) keys.push_back({low + slot, table[slot]});
  }
  SortByFrequency(keys);
  // The table now maps a slot to its class number; -1 marks keys that were absent in the count.
  std::fill(table.begin(), table.end(), -1);
  for (size_t k = 0; k < keys.size(); ++k) {
    table[static_cast<size_t>(keys[k].key - low)] = static_cast<int32_t>(k);
    out.values.push_back(ValueOfKey<T>(keys[k].key));
    out.sizes.push_back(keys[k].count);
  }
  ForEachLabel(labels, [&](size_t pixel, uint64_t key) {
    const uint64_t slot = key - low;
    if (slot > range || table[static_cast<size_t>(slot)] < 0) LabelsChanged();
    out.classes[pixel] = table[static_cast<size_t>(slot)];
  });
}

// Numbering through the sorted distinct keys.
template <typename T>
void RankSparse(ImageView<T> labels, RankedClasses& out) {
  // Sorts a copy of every pixel's key, so memory grows with the pixel count, not the key range.
  std::vector<uint64_t> sorted(out.classes.size());
  ForEachLabel(labels, [&](size_t pixel, uint64_t key) { sorted[pixel] = key; });
  std::sort(sorted.begin(), sorted.end());
  std::vector<KeyCount> keys;
  for (const uint64_t key : sorted) {
    if (keys.empty() || keys.back().key != key) keys.push_back({key, 0});
    ++keys.back().count;
  }
  // Frees the per-pixel copy before the lookup tables are built.
  sorted.clear();
  sorted.shrink_to_fit();
  // Keeps the keys in key order for binary search, since `keys` is reordered by frequency next.
  std::vector<uint64_t> distinct(keys.size());
  for (size_t k = 0; k < keys.size(); ++k) distinct[k] = keys[k].key;
  SortByFrequency(keys);
  std::vector<int32_t> classOf(keys.size());  // by position in `distinct`
  for (size_t k = 0; k < keys.size(); ++k) {
    const size_t position =
        static_cast<size_t>(std::lower_bound(distinct.begin(), distinct.end(), keys[k].key) - distinct.begin());
    classOf[position] = static_cast<int32_t>(k);
    out.values.push_back(ValueOfKey<T>(keys[k].key));
    out.sizes.push_back(keys[k].count);
  }
  ForEachLabel(labels, [&](size_t pixel, uint64_t key) {
    const auto found = std::lower_bound(distinct.begin(), distinct.end(), key);
    if (found == distinct.end() || *found != key) LabelsChanged();
    out.classes[pixel] = classOf[static_cast<size_t>(found - distinct.begin())];
  });
}

}  // namespace

template <typename T>
RankedClasses RankClasses(ImageView<T> labels) {
  RankedClasses out;
  out.width = labels.width;
  out.height = labels.height;
  const size_t pixels = static_cast<size_t>(labels.width) * static_cast<size_t>(labels.height);
  out.classes.resize(pixels);
  // An empty image gives no classes and skips the min/max scan.
  if (pixels == 0) return out;
  uint64_t low = std::numeric_limits<uint64_t>::max();
  uint64_t high = 0;
  ForEachLabel(labels, [&](size_t, uint64_t key) {
    low = std::min(low, key);
    high = std::max(high, key);
  });
  const uint64_t range = high - low;
  if (range < std::max<uint64_t>(kDenseFloor, kDenseEntriesPerPixel * pixels)) {
    RankDense(labels, low, range, out);
  } else {
    RankSparse(labels, out);
  }
  return out;
}

#define KORVANE_RANK_CLASSES(T) template RankedClasses RankClasses<T>(ImageView<T>);
KORVANE_FOR_EACH_LABEL_TYPE(KORVANE_RANK_CLASSES)
#undef KORVANE_RANK_CLASSES

}  // namespace korvane
