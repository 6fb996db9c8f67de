// The straightforward evaluation of the Korvane criterion (one window scan per pixel, region after region),
// kept out of the library as the reference that the fast evaluation must match to the last bit and byte.
#pragma once

#include <vector>

#include "criteria/contrast/region_decomposition.h"

class ImageGris;

namespace korvane_test {

// Writes the padded label map for window w to `path` as a 24-bit BMP through ImageCouleur::WriteBmp: (W + w - 1)
// x (H + w - 1) pixels, label of (x, y) at (x + r, y + r) with r = (w - 1) / 2, padding at label 0.
void WriteLabelMap(const korvane::FrequencyLabels& labels, int w, const char* path);

// The criterion of `segmentation` over the W x H grey levels `grey` ((x, y) at y * W + x) with window size w,
// with the same checks, messages, label map file and console precision as korvane::KorvaneCriterion.
double StraightforwardKorvane(const ImageGris& segmentation, const std::vector<unsigned char>& grey, int w,
                              const char* labelMapPath);

}  // namespace korvane_test
