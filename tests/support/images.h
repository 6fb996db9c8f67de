// The image builder of the tests: small grey (ImageGris) or colour (ImageCouleur) images from literal rows, one
// level, a function of the position, or seeded random levels, and their pixels read back as rows. Scenes of one
// test file stay in that file, built with these.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include <korvane/image/image_couleur.h>
#include <korvane/image/image_gris.h>

namespace korvane_test {

using Rows = std::vector<std::vector<int>>;  // rows[y][x], row 0 at the top

// The order in which a builder visits the pixels, and so calls its function or draws its random levels.
enum class Scan { RowByRow, ColumnByColumn };

// A width x height image whose pixel (x, y) is level(x, y), the pixels visited in `scan` order.
template <typename Image = ImageGris, typename Level>
std::unique_ptr<Image> FromFunction(int width, int height, Level level, Scan scan = Scan::RowByRow) {
  auto image = std::make_unique<Image>(width, height);
  if (scan == Scan::RowByRow) {
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) image->SetPixel(x, y, level(x, y));
    }
  } else {
    for (int x = 0; x < width; ++x) {
      for (int y = 0; y < height; ++y) image->SetPixel(x, y, level(x, y));
    }
  }
  return image;
}

// The image whose pixel (x, y) is rows[y][x]; as wide as the first row (0 x 0 for no rows).
template <typename Image = ImageGris>
std::unique_ptr<Image> FromRows(const Rows& rows) {
  const int height = static_cast<int>(rows.size());
  const int width = height == 0 ? 0 : static_cast<int>(rows[0].size());
  return FromFunction<Image>(width, height, [&rows](int x, int y) { return rows[y][x]; });
}

// A width x height image of one level.
template <typename Image = ImageGris>
std::unique_ptr<Image> Filled(int width, int height, int level) {
  return FromFunction<Image>(width, height, [level](int, int) { return level; });
}

// A width x height image of levels drawn uniformly from 0..levels-1, times `step`, in `scan` order.
template <typename Image = ImageGris>
std::unique_ptr<Image> Random(std::mt19937& rng, int width, int height, int levels, int step = 1,
                              Scan scan = Scan::RowByRow) {
  std::uniform_int_distribution<int> pick(0, levels - 1);
  return FromFunction<Image>(
      width, height, [&](int, int) { return pick(rng) * step; }, scan);
}

// A copy of an image, header and palette included.
inline std::unique_ptr<ImageGris> Clone(const ImageGris& image) {
  auto copy = std::make_unique<ImageGris>(image.GetLargeur(), image.GetHauteur());
  image.Copier(*copy);
  return copy;
}

// Expects a width x height image whose pixel (x, y) is expected(x, y); stops at the first difference.
template <typename Image, typename Level>
void ExpectPixels(const Image& image, int width, int height, Level expected) {
  ASSERT_EQ(image.GetLargeur(), width);
  ASSERT_EQ(image.GetHauteur(), height);
  for (int x = 0; x < width; ++x) {
    for (int y = 0; y < height; ++y) ASSERT_EQ(image.GetPixel(x, y), expected(x, y)) << x << "," << y;
  }
}

// The pixels of an image as rows.
template <typename Image>
Rows RowsOf(const Image& image) {
  Rows rows(image.GetHauteur(), std::vector<int>(image.GetLargeur()));
  for (int y = 0; y < image.GetHauteur(); ++y) {
    for (int x = 0; x < image.GetLargeur(); ++x) rows[y][x] = image.GetPixel(x, y);
  }
  return rows;
}

}  // namespace korvane_test
