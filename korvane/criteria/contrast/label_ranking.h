// Region labels renumbered by frequency: label 0 for the most frequent value, ties to the lower value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <korvane/base/large_buffer.h>
#include <korvane/criteria/contrast/label_types.h>

class ImageGris;

namespace korvane {

// Pixel count of every grey level of the segmentation, counted by row bands on up to `threads` threads. The
// levels are then ranked by korvane::ClasserParFrequence (image/level_counts.h).
void CountLevels(const ImageGris& segmentation, int threads, int64_t (&counts)[256]);

// A W x H map of integer labels renumbered by frequency.
struct RankedLabels {
  std::vector<int64_t> values;  // values[j]: the caller's label value of renumbered label j
  std::vector<int64_t> sizes;   // sizes[j]: its pixel count (decreasing in j)
  // The renumbered map, column-major ((x, y) at x * H + y), in the narrowest of three widths that holds the
  // labels 0..count()-1: only one of the three buffers is filled.
  LargeBuffer<uint8_t> bytes;
  LargeBuffer<uint16_t> shorts;
  LargeBuffer<int32_t> ints;
  int count() const { return static_cast<int>(values.size()); }
  // fn(map) with the filled buffer's data.
  template <typename Fn>
  decltype(auto) Visit(Fn&& fn) const {
    if (count() <= 256) return fn(bytes.data());
    if (count() <= 65536) return fn(shorts.data());
    return fn(ints.data());
  }
};

// Renumbers the W x H labels (row y at labels + y * stride, stride in elements) by decreasing pixel count, ties
// to the lower value, with up to `threads` worker threads. The labels are read in at most three passes (range,
// counts, renumbering) and never again: every value is checked where it indexes a table, so that labels changed
// by another thread meanwhile end in FailContrastLabelsChanged, never in a read or write out of bounds. More than
// 2^31 - 1 distinct values end in FailContrastTooManyRegions; throws std::bad_alloc when the tables cannot be
// held. uint64 values above the int64 range are ranked as unsigned values and reported wrapped in `values`.
template <typename T>
RankedLabels RankLabels(const T* labels, ptrdiff_t stride, int W, int H, int threads);

}  // namespace korvane
