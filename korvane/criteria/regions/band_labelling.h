// Final connected-region labels computed on bands of rows, one band per thread.
#pragma once

#include <vector>

#include <korvane/base/image_view.h>

class ImageGris;

namespace korvane {

// W x H levels of any unsigned integer type, row y at rows[y] (W levels each).
template <typename Level>
struct RowsOfLevels {
  int width = 0;
  int height = 0;
  std::vector<const Level*> rows;
};

// The W x H grey levels, row y at rows[y] (W bytes each).
struct LevelRows : RowsOfLevels<unsigned char> {};

// The grey levels of `image` over width x height as GetPixel reads them (0 outside its pixels): its own rows when
// they cover the extent, otherwise rows of a copy kept in `storage`.
LevelRows LevelRowsOf(const ImageGris& image, int width, int height, std::vector<unsigned char>& storage);

// The same for a view (its own rows when they cover the extent).
LevelRows LevelRowsOf(GreyView image, int width, int height, std::vector<unsigned char>& storage);

// The view's own rows.
LevelRows LevelRowsOf(GreyView image);

// The final labels of the 8-connected regions of equal grey level, row-major: regions numbered 0, 1, 2, ... in the
// order in which a row-by-row scan meets their first pixel, whatever `threads` is. `regionCount` receives the
// number of regions.
std::vector<int> LabelInBands(const LevelRows& levels, int threads, int& regionCount);

// The same labels written to labels[0 .. width * height - 1] (any content before); returns the number of regions.
// Levels of 8, 16, 32 or 64 bits (uint8_t ... uint64_t): the regions are 8-connected pixels of one level.
template <typename Level>
int LabelInBandsInto(const RowsOfLevels<Level>& levels, int threads, int* labels);

}  // namespace korvane
