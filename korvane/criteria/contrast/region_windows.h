// The window contrasts computed region by region: for a region j, the largest and smallest grey levels of its
// own cells and of the other cells in every window are running extremes over each piece of the region (its
// pixels in one tile of the image) widened by the window, in two separable passes whose cost hardly depends on
// the window size.
// Worth it when the boxes are compact, or when most windows hold several regions; regions scattered over the
// whole image in large numbers (noise of many levels) stay with the line analysis.
#pragma once

#include <cstdint>
#include <vector>

#include <korvane/criteria/contrast/region_boxes.h>
#include <korvane/criteria/contrast/window_contrasts.h>

namespace korvane {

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
