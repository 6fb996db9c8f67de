// Internal contrast of one region of a label image: the mean, over the region's pixels, of the largest
// normalised grey-level difference between a pixel and the pixels of the same region in a window around it.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <korvane/criteria/shared/class_grid.h>
#include <korvane/criteria/shared/internal_contrast.h>
#include <korvane/image/image_gris.h>

std::optional<double> korvane::InternalContrast(const ImageGris& labels, const ImageGris& original, int label, int w) {
  const int count = labels.CompterNiveau(label);
  if (count <= 0) return std::nullopt;
  const std::vector<int32_t> classes = ClassNumbersOf(labels);
  std::vector<int> pixels(static_cast<size_t>(count));
  const int W = labels.GetLargeur();
  int filled = 0;
  for (int x = 0; x < W; ++x) {
    for (int y = 0; y < labels.GetHauteur(); ++y) {
      if (labels.GetPixel(x, y) == label) pixels[static_cast<size_t>(filled++)] = y * W + x;
    }
  }
  return InternalContrast(ClassGrid{classes.data(), W, labels.GetHauteur()}, original, label, pixels.data(), count, w);
}

double korvane::InternalContrast(const ClassGrid& labels, const ImageGris& original, int label, const int* pixels,
                                 int count, int w) {
  const int W = labels.width;
  int largest = 0;
  for (int i = 0; i < count; ++i) largest = std::max(largest, original.GetPixel(pixels[i] % W, pixels[i] / W));

  // The window spans the columns x-h..x+h and the rows y-h..y+h-1 (the row y+h is left out). Clamping it to the
  // image visits the same pixels as skipping those outside, without running over a huge window.
  const int64_t h = w / 2;
  double total = 0.0;
  for (int i = 0; i < count; ++i) {
    const int px = pixels[i] % W;
    const int py = pixels[i] / W;
    const int grey = original.GetPixel(px, py);
    const int64_t x0 = std::max<int64_t>(px - h, 0);
    const int64_t x1 = std::min<int64_t>(px + h, labels.width - 1);
    const int64_t y0 = std::max<int64_t>(py - h, 0);
    const int64_t y1 = std::min<int64_t>(py + h - 1, labels.height - 1);
    double contrast = 0.0;
    for (int64_t x = x0; x <= x1; ++x) {
      for (int64_t y = y0; y <= y1; ++y) {
        const int nx = static_cast<int>(x);
        const int ny = static_cast<int>(y);
        if (labels.At(nx, ny) != label) continue;
        const double d = largest == 0 ? 0.0 : std::abs(grey - original.GetPixel(nx, ny)) / static_cast<double>(largest);
        contrast = std::max(contrast, d);
      }
    }
    total += contrast;
  }
  return total / count;
}
