// A slow, independent evaluation of the Korvane criterion, straight from its definition: labels by decreasing
// frequency (ties to the lower grey level), and for every pixel the largest contrast towards pixels of its own
// region and of other regions inside its window. No masks, no erosion, no shared code with the library.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <vector>

#include <korvane/image/image_gris.h>

namespace korvane_test {

inline double ReferenceKorvane(const ImageGris& segmentation, const ImageGris& original, int w) {
  const int width = segmentation.GetLargeur();
  const int height = segmentation.GetHauteur();
  const int r = (w - 1) / 2;

  int counts[256] = {};
  for (int x = 0; x < width; ++x) {
    for (int y = 0; y < height; ++y) ++counts[segmentation.GetPixel(x, y)];
  }
  std::vector<int> levels;
  for (int v = 0; v < 256; ++v) {
    if (counts[v] > 0) levels.push_back(v);
  }
  std::stable_sort(levels.begin(), levels.end(), [&](int a, int b) { return counts[a] > counts[b]; });
  int labelOfLevel[256];
  for (size_t i = 0; i < levels.size(); ++i) labelOfLevel[levels[i]] = static_cast<int>(i);
  auto label = [&](int x, int y) { return labelOfLevel[segmentation.GetPixel(x, y)]; };
  auto inside = [&](int x, int y) { return x >= 0 && y >= 0 && x < width && y < height; };

  auto isInterior = [&](int x, int y) {
    if (x < 1 || y < 1 || x > width - 2 || y > height - 2) return false;
    for (int dx = -1; dx <= 1; ++dx) {
      for (int dy = -1; dy <= 1; ++dy) {
        if (label(x + dx, y + dy) != label(x, y)) return false;
      }
    }
    return true;
  };

  double total = 0.0;
  for (int j = 0; j < static_cast<int>(levels.size()); ++j) {
    int area = 0;
    int boundaryCount = 0;
    int largest = -1;
    for (int x = 0; x < width; ++x) {
      for (int y = 0; y < height; ++y) {
        if (label(x, y) != j) continue;
        ++area;
        if (!isInterior(x, y)) ++boundaryCount;
        largest = std::max(largest, original.GetPixel(x, y));
      }
    }
    double sumIn = 0.0;
    double sumOut = 0.0;
    for (int pass = 0; pass < 2; ++pass) {  // interior pixels first, then boundary pixels
      for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
          if (label(x, y) != j || isInterior(x, y) != (pass == 0)) continue;
          int same = 0;
          int other = 0;
          for (int a = 0; a < w; ++a) {
            for (int b = 0; b < w; ++b) {
              const int qx = x - r + a;
              const int qy = y - r + b;
              if (!inside(qx, qy)) continue;
              const int contrast = std::abs(original.GetPixel(qx, qy) - original.GetPixel(x, y));
              if (label(qx, qy) == j) {
                same = std::max(same, contrast);
              } else {
                other = std::max(other, contrast);
              }
            }
          }
          if (largest > 1) {
            if (pass == 1) sumOut += other / (largest - 1.0);
            sumIn += same / (largest - 1.0);
          }
        }
      }
    }
    const double ci = sumIn / area;
    const double ce = sumOut / boundaryCount;
    double score = 0;
    if (ci > 0 && ci < ce) {
      score = 1 - ci / ce;
    } else if (ci == 0) {
      score = ce;
    }
    total += area * score;
  }
  return total / (static_cast<double>(width) * height);
}

}  // namespace korvane_test
