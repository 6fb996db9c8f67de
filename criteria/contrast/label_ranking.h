// Region labels renumbered by frequency: label 0 for the most frequent value, ties to the lower value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <korvane/criteria/contrast/large_buffer.h>

class ImageGris;

namespace korvane {

// Pixel count of every grey level of the segmentation, counted by row bands on up to `threads` threads. The
// levels are then ranked by korvane::ClasserParFrequence (image/level_counts.h).
void CountLevels(const ImageGris& segmentation, int threads, int64_t (&counts)[256]);

// A W x H map of integer labels renumbered by frequency.
struct RankedLabels {
  std::vector<int64_t> values;   // values[j]: the caller's label value of renumbered label j
  std::vector<int64_t> sizes;    // sizes[j]: its pixel count (decreasing in j)
  LargeBuffer<int32_t> columns;  // the renumbered map, column-major: (x, y) at x * H + y
  int count() const { return static_cast<int>(values.size()); }
};

// Renumbers the W x H labels (row y at labels + y * stride) by decreasing pixel count, ties to the lower value,
// with up to `threads` worker threads. More than 2^31 - 1 distinct values end in FailContrastTooManyRegions;
// throws std::bad_alloc when the tables cannot be held.
RankedLabels RankLabels(const int64_t* labels, ptrdiff_t stride, int W, int H, int threads);

}  // namespace korvane
