/*
 * Builds summed-area tables of the signed pixel values and of their squares, each with an extra
 * zero row and column, so that Box reads any square window's sum with four lookups; Mean and
 * StandardDeviation divide those exact integer sums by the window's pixel count.
 */
#include <cmath>

#include <korvane/image/image_gris.h>
#include <korvane/segmentation/segmentation_internal.h>
#include <korvane/segmentation/window_sums.h>

namespace korvane {

WindowSums::WindowSums(const ImageGris& image) : stride_(static_cast<size_t>(image.GetLargeur()) + 1) {
  const size_t rows = static_cast<size_t>(image.GetHauteur()) + 1;
  sums_.assign(rows * stride_, 0);
  squares_.assign(rows * stride_, 0);
  for (size_t y = 1; y < rows; ++y) {
    const unsigned char* pixels = image.Ligne(static_cast<int>(y - 1));
    int64_t rowSum = 0;
    int64_t rowSquares = 0;
    for (size_t x = 1; x < stride_; ++x) {
      const int64_t v = NiveauSigne(pixels[x - 1]);
      rowSum += v;
      rowSquares += v * v;
      // Cell (y, x) adds row y-1's running sum up to column x-1 to the cell above it; e.g. a
      // single row of values 3 and -1 gives the cells 0, 3, 2.
      sums_[y * stride_ + x] = sums_[(y - 1) * stride_ + x] + rowSum;
      squares_[y * stride_ + x] = squares_[(y - 1) * stride_ + x] + rowSquares;
    }
  }
}

int64_t WindowSums::Box(const std::vector<int64_t>& table, int r0, int c0, int n) const {
  const size_t top = static_cast<size_t>(r0) * stride_;
  const size_t bottom = static_cast<size_t>(r0 + n) * stride_;
  const size_t left = static_cast<size_t>(c0);
  const size_t right = static_cast<size_t>(c0 + n);
  return table[bottom + right] - table[bottom + left] - table[top + right] + table[top + left];
}

double WindowSums::Mean(int r0, int c0, int n) const {
  return static_cast<double>(Sum(r0, c0, n)) / static_cast<double>(static_cast<int64_t>(n) * n);
}

double WindowSums::StandardDeviation(int r0, int c0, int n) const {
  const double count = static_cast<double>(static_cast<int64_t>(n) * n);
  const double mean = static_cast<double>(Sum(r0, c0, n)) / count;
  const double variance = static_cast<double>(SumOfSquares(r0, c0, n)) / count - mean * mean;
  // Rounding can leave a slightly negative variance for a flat window, so it is clamped to 0
  // before the square root.
  return std::sqrt(variance > 0.0 ? variance : 0.0);
}

}  // namespace korvane
