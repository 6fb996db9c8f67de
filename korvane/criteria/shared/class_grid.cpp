/*
 * Turns an 8-bit image into a row-major class map and builds per-class pixel lists from such a
 * map. ClassPixelLists turns the pixel counts into one flat buffer and a row pointer per class.
 * FillClassPixelLists then writes each pixel's index into its class's row.
 */
#include <korvane/criteria/shared/class_grid.h>
#include <korvane/image/image_gris.h>

namespace korvane {

std::vector<int32_t> ClassNumbersOf(const ImageGris& image) {
  const int W = image.GetLargeur();
  const int H = image.GetHauteur();
  std::vector<int32_t> classes(static_cast<size_t>(W) * static_cast<size_t>(H));
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) classes[static_cast<size_t>(y) * W + x] = image.GetPixel(x, y);
  }
  return classes;
}

void FillClassPixelLists(const ClassGrid& grid, int* const* lists, int K) {
  if (K < 1) return;
  // filled[k] is the next free slot of list k, so each row needs room for every pixel of its
  // class.
  std::vector<int> filled(static_cast<size_t>(K), 0);
  const size_t W = static_cast<size_t>(grid.width);
  // x outer and y inner put each list in column order.
  for (int x = 0; x < grid.width; ++x) {
    const int32_t* column = grid.classes + x;
    for (int y = 0; y < grid.height; ++y) {
      const int32_t k = column[static_cast<size_t>(y) * W];
      if (k >= 0 && k < K) lists[k][filled[static_cast<size_t>(k)]++] = static_cast<int>(y * W + x);
    }
  }
}

ClassPixelLists::ClassPixelLists(const ClassGrid& grid, const std::vector<int64_t>& counts) {
  const size_t K = counts.size();
  int64_t total = 0;
  for (const int64_t count : counts) total += count;
  pixels_.resize(static_cast<size_t>(total));
  rows_.resize(K + 1);
  int64_t offset = 0;
  for (size_t k = 0; k < K; ++k) {
    rows_[k] = pixels_.data() + offset;
    offset += counts[k];
  }
  // rows_[K] points one past the last list, so list k runs from rows_[k] to rows_[k + 1].
  rows_[K] = pixels_.data() + offset;
  FillClassPixelLists(grid, rows_.data(), static_cast<int>(K));
}

}  // namespace korvane
