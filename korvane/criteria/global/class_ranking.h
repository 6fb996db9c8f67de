// Internal: the classes of a segmentation with labels of any integer type, numbered by frequency.
#pragma once

#include <cstdint>
#include <vector>

#include <korvane/base/image_view.h>
#include <korvane/criteria/shared/class_grid.h>

namespace korvane {

// A segmentation whose classes are numbered 0..K-1 by decreasing pixel count, equal counts the lower label first.
struct RankedClasses {
  std::vector<int32_t> classes;  // the class number of every pixel, row-major
  std::vector<int64_t> values;   // values[k]: the label of class k (uint64 labels above the int64 range wrapped)
  std::vector<int64_t> sizes;    // sizes[k]: its pixel count
  int width = 0;
  int height = 0;

  int count() const { return static_cast<int>(values.size()); }
  ClassGrid grid() const { return ClassGrid{classes.data(), width, height}; }
};

// Numbers the labels of `labels`. The labels are read twice (counts, numbering); a label met the second time that
// the first did not count (another thread wrote the array meanwhile) is refused.
template <typename T>
RankedClasses RankClasses(ImageView<T> labels);

}  // namespace korvane
