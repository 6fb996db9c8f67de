// The region pieces that the window contrasts are computed over, region by region: each region cut by tiles of the
// image into pieces with boxes of their own, and whether that analysis is expected to cost less than the line
// analysis.
#pragma once

#include <cstdint>
#include <vector>

namespace korvane {

// Bounding box (inclusive) of the pixels of one region inside one tile of the image.
struct RegionBox {
  int label;
  int x0, x1, y0, y1;
};

// The boxes of the labels 0..K-1 of a column-major W x H label map, in the order of the tiles of the image: one
// per region and tile that it meets (tiles keep the boxes of regions spread over the image small), except for
// small regions, which keep one box wherever they lie.
std::vector<RegionBox> RegionBoxes(const uint8_t* labels, int W, int H, int K);
std::vector<RegionBox> RegionBoxes(const uint16_t* labels, int W, int H, int K);
std::vector<RegionBox> RegionBoxes(const int32_t* labels, int W, int H, int K);

// Whether the region by region analysis is expected to cost less than the line analysis for window w: a window
// of 5 or more, and boxes that, widened by the window, cover at most a few times the image, or more where the
// labels change so often that most windows hold several regions (fragmented segmentations). The labels are the
// column-major W x H map the boxes were taken from.
bool RegionWindowsPay(const std::vector<RegionBox>& boxes, const uint8_t* labels, int W, int H, int w);
bool RegionWindowsPay(const std::vector<RegionBox>& boxes, const uint16_t* labels, int W, int H, int w);
bool RegionWindowsPay(const std::vector<RegionBox>& boxes, const int32_t* labels, int W, int H, int w);

}  // namespace korvane
