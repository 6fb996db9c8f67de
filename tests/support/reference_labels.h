// An independent reference for the labelling tests: 8-connected regions of equal grey level found by a flood fill.
#pragma once

#include <deque>
#include <utility>
#include <vector>

#include "support/images.h"
#include <korvane/image/image_gris.h>

namespace korvane_test {

// Labels of the regions, numbered by a flood fill from every unlabelled pixel in row-by-row order.
inline Rows FloodFillLabels(const ImageGris& image) {
  const int w = image.GetLargeur(), h = image.GetHauteur();
  Rows labels(h, std::vector<int>(w, -1));
  int next = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (labels[y][x] >= 0) continue;
      const int grey = image.GetPixel(x, y);
      std::deque<std::pair<int, int>> todo{{x, y}};
      labels[y][x] = next;
      while (!todo.empty()) {
        const auto [px, py] = todo.front();
        todo.pop_front();
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = px + dx, ny = py + dy;
            if (nx < 0 || ny < 0 || nx >= w || ny >= h || labels[ny][nx] >= 0) continue;
            if (image.GetPixel(nx, ny) != grey) continue;
            labels[ny][nx] = next;
            todo.push_back({nx, ny});
          }
        }
      }
      ++next;
    }
  }
  return labels;
}

}  // namespace korvane_test
