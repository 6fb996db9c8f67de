// Small images for the tests of the global evaluation.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <korvane/image/image_gris.h>

namespace global_test {

// A width x height image whose pixel (x, y) is rows[y][x].
inline std::unique_ptr<ImageGris> FromRows(const std::vector<std::vector<int>>& rows) {
  const int h = static_cast<int>(rows.size());
  const int w = static_cast<int>(rows[0].size());
  auto image = std::make_unique<ImageGris>(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) image->SetPixel(x, y, rows[y][x]);
  }
  return image;
}

// A width x height image whose pixel (x, y) is f(x, y).
template <typename F>
std::unique_ptr<ImageGris> FromFunction(int w, int h, F f) {
  auto image = std::make_unique<ImageGris>(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) image->SetPixel(x, y, f(x, y));
  }
  return image;
}

inline std::unique_ptr<ImageGris> Clone(const ImageGris& image) {
  auto copy = std::make_unique<ImageGris>(image.GetLargeur(), image.GetHauteur());
  image.Copier(*copy);
  return copy;
}

}  // namespace global_test
