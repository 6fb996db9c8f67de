// The straightforward evaluation of the Korvane criterion (one window scan per pixel, region after region),
// kept out of the library as the reference that the fast evaluation must match to the last bit and byte.
#pragma once

#include <cstdint>
#include <vector>

#include <korvane/criteria/contrast/region_pixels.h>

class ImageGris;

namespace korvane_test {

// One region of the straightforward evaluation, in label order.
struct StraightforwardRegion {
  int64_t label;  // the caller's label value
  int pixels;
  int boundary;
  int maxGrey;
  double internal;
  double external;
  double score;
};

struct StraightforwardReport {
  double value = 0;
  std::vector<StraightforwardRegion> regions;
};

// Writes the padded label map for window w to `path` as a 24-bit BMP through ImageCouleur::WriteBmp: (W + w - 1)
// x (H + w - 1) pixels, label of (x, y) at (x + r, y + r) with r = (w - 1) / 2, padding at label 0.
void WriteLabelMap(const korvane::FrequencyLabels& labels, int w, const char* path);

// The criterion of `segmentation` over the W x H grey levels `grey` ((x, y) at y * W + x) with window size w,
// with the same checks, messages, label map file and console precision as korvane::KorvaneCriterion.
double StraightforwardKorvane(const ImageGris& segmentation, const std::vector<unsigned char>& grey, int w,
                              const char* labelMapPath);

// The criterion of a width x height map of integer labels (any number of regions; (x, y) at y * width + x) over
// the grey levels `grey` (same layout) with window size w >= 1: labels renumbered by decreasing pixel count, ties
// to the lower value, every region's row and the value. No file, no console state, no argument checks.
StraightforwardReport StraightforwardContrast(const std::vector<int64_t>& labels,
                                              const std::vector<unsigned char>& grey, int width, int height, int w);

}  // namespace korvane_test
