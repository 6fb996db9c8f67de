// The window contrasts computed region by region: for a region j, the largest and smallest grey levels of its
// own cells and of the other cells in every window are running extremes over each piece of the region (its
// pixels in one tile of the image) widened by the window, in two separable passes whose cost hardly depends on
// the window size.
// Worth it when the boxes are compact, or when most windows hold several regions; regions scattered over the
// whole image in large numbers (noise of many levels) stay with the line analysis.
#pragma once

#include <cstdint>
#include <vector>

#include <korvane/criteria/contrast/window_contrasts.h>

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

// Sets out.internal and out.external of every pixel of the boxes from the column-major labels and grey levels,
// region by region over `threads` threads; the boxes lie within the columns that out's maps hold. The tallies and
// interior bits of `out` are left as they are.
void RegionWindowContrasts(const uint8_t* labels, const uint8_t* grey, int W, int H, int w,
                           const std::vector<RegionBox>& boxes, int threads, WindowContrasts& out);
void RegionWindowContrasts(const uint16_t* labels, const uint8_t* grey, int W, int H, int w,
                           const std::vector<RegionBox>& boxes, int threads, WindowContrasts& out);
void RegionWindowContrasts(const int32_t* labels, const uint8_t* grey, int W, int H, int w,
                           const std::vector<RegionBox>& boxes, int threads, WindowContrasts& out);

}  // namespace korvane
