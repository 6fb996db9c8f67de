// Internal: sums of the signed pixel values (grey levels 128..255 count as -128..-1) and of their squares over
// square windows of an image, read from summed-area tables. Every sum is an exact integer, so a window's sums do
// not depend on how they were formed, and the mean and deviation made from them are those of the window's own
// pixels.
#pragma once

#include <cstdint>
#include <vector>

class ImageGris;

namespace korvane {

class WindowSums {
 public:
  explicit WindowSums(const ImageGris& image);

  // Sums over the n x n window with top row r0 and left column c0, which must lie inside the image.
  int64_t Sum(int r0, int c0, int n) const { return Box(sums_, r0, c0, n); }
  int64_t SumOfSquares(int r0, int c0, int n) const { return Box(squares_, r0, c0, n); }

  // Moyenne_Fenetre(image, r0, c0, n, W, H) and Ecart_Type_Fenetre(image, r0, c0, n, W, H), bit for bit.
  double Mean(int r0, int c0, int n) const;
  double StandardDeviation(int r0, int c0, int n) const;

 private:
  // Cell (y, x) of a table holds the sum over rows 0..y-1 and columns 0..x-1.
  int64_t Box(const std::vector<int64_t>& table, int r0, int c0, int n) const;

  size_t stride_;  // image width + 1
  std::vector<int64_t> sums_, squares_;
};

}  // namespace korvane
