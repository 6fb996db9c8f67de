// Region decomposition of a segmentation for the contrast criterion: grey levels become labels ordered by
// decreasing frequency, and each region splits into interior pixels (whole 3x3 neighbourhood inside the region,
// off the image frame) and boundary pixels (all the others).
#pragma once

#include <vector>

#include <korvane/image/bmp_header.h>
#include <korvane/image/image_gris.h>

// Scans the 256 entries of a level table (entry v = {pixel count of level v, order number}, order number 0 meaning
// "not numbered yet") in increasing level and writes into `result` {count, level} of the entry with the largest
// count among the unnumbered ones; on equal counts the lowest level wins. With every entry numbered, writes
// {-1, -1}.
void pickMostFrequent(const int table[256][2], int result[2]);

// Sets `eroded` (width x height, all 0 on entry) to 1 exactly at the pixels (x, y) with 1 <= x <= width-2 and
// 1 <= y <= height-2 whose 3x3 block of `mask` (indexed mask[x][y], width x height) is non-zero everywhere; the
// outer frame always stays 0. Images narrower or lower than 3 pixels get no 1 at all.
void erodeMask(const int* const* mask, int width, int height, ImageGris& eroded);

namespace korvane {

// A zero-filled nx x ny int matrix indexed [x][y], with the int** view that erodeMask and maxWindow take.
class IntMatrix {
 public:
  IntMatrix(int nx, int ny);
  int* operator[](int x) { return columns_[x]; }
  const int* operator[](int x) const { return columns_[x]; }
  int** data() { return columns_.data(); }
  const int* const* data() const { return columns_.data(); }
  void Fill(int value);

 private:
  std::vector<int> cells_;
  std::vector<int*> columns_;
};

// Labels of a segmentation ordered by frequency: label 0 for the most frequent grey level, ties to the lower level.
struct FrequencyLabels {
  int width = 0;
  int height = 0;
  int count = 0;                 // K, the number of distinct grey levels
  std::vector<int> labels;       // label of (x, y) at y * width + x
  std::vector<int> regionSizes;  // pixels of each label, K entries
  int At(int x, int y) const { return labels[static_cast<size_t>(y) * width + x]; }
};

// Counts the levels of `segmentation` (x outer, y inner), numbers them with pickMostFrequent and returns the labels.
FrequencyLabels LabelByFrequency(const ImageGris& segmentation);

// The pixels of one region in scan order (x outer, y inner), image coordinates, and their split.
struct RegionPixels {
  std::vector<Pixel> pixels;
  std::vector<Pixel> interior;
  std::vector<Pixel> boundary;
};

// Working tables reused from one region to the next (sized once per segmentation).
class RegionDecomposition {
 public:
  explicit RegionDecomposition(const FrequencyLabels& labels);
  // Fills `out` with the pixels of region `label`, split with erodeMask into interior and boundary.
  void Split(int label, RegionPixels& out);

 private:
  const FrequencyLabels& labels_;
  IntMatrix regionMask_;
  ImageGris eroded_;
};

}  // namespace korvane
