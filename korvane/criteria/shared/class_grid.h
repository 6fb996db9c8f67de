// Internal: a map of classes numbered 0..K-1 for any number of classes, and the pixel lists of its classes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class ImageGris;

namespace korvane {

// width x height class numbers, row y at classes + y * width. Cells outside the map read as class 0, as
// ImageGris::GetPixel reads them.
struct ClassGrid {
  const int32_t* classes = nullptr;
  int width = 0;
  int height = 0;

  int At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    return classes[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
  }
};

// The grey levels of an 8-bit image as class numbers, row-major.
std::vector<int32_t> ClassNumbersOf(const ImageGris& image);

// The pixels of every class 0..K-1 of a grid, each as y * width + x, x outer and y inner (column by column), in
// row k of `lists` (row k holds at least as many entries as class k has pixels). Cells of class K or more, or
// below 0, are not listed.
void FillClassPixelLists(const ClassGrid& grid, int* const* lists, int K);

// Pixel lists of classes with the given pixel counts (the list of class k sized to counts[k]), filled from a grid;
// rows() holds K + 1 rows, the last one empty.
class ClassPixelLists {
 public:
  ClassPixelLists(const ClassGrid& grid, const std::vector<int64_t>& counts);
  int** rows() { return rows_.data(); }
  const int* const* rows() const { return rows_.data(); }

 private:
  std::vector<int> pixels_;
  std::vector<int*> rows_;
};

}  // namespace korvane
