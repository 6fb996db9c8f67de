// The pixels of each region of a segmentation for the contrast criterion, split into interior and boundary pixels
// (a building block of the library: the criterion's programs call korvane::Contrast, contrast.h).
#pragma once

#include <vector>

#include <korvane/criteria/contrast/region_decomposition.h>
#include <korvane/image/bmp_header.h>
#include <korvane/image/image_gris.h>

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
