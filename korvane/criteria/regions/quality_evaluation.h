// The region-count quality criterion computed from an image and its regions (a building block of the library:
// programs call korvane::RegionQuality, region_operations.h).
#pragma once

#include <vector>

#include <korvane/criteria/regions/region_quality.h>

class ImageGris;

namespace korvane {

struct LevelRows;
template <typename Level>
struct RowsOfLevels;

// The criterion of ImageGris::CritereQualiteRegions over the connected regions given by `labels` (row-major,
// pixel (x, y) at y * width + x, labels 0..R-1 with every label present) and the original's grey levels (0
// outside the original). Prints nothing and touches no process-wide state.
RegionQualityReport EvaluateRegionQuality(const ImageGris& original, const std::vector<int>& labels, int width,
                                          int height);

// Refuses a segmentation without pixels, whose criterion would be 0 / 0: "CritereQualiteRegions: segmentation
// vide...".
void RefuseEmptySegmentation(int width, int height);

// The same with the connected regions of `segmentation` (ConnectedRegionLabels): no file is written. An empty
// segmentation is refused as by CritereQualiteRegions.
RegionQualityReport EvaluateRegionQuality(const ImageGris& original, const ImageGris& segmentation);

// The same over grey levels and a segmentation of one extent, the segmentation labelled on `threads` threads.
RegionQualityReport QualityOfSegmentation(const LevelRows& grey, const LevelRows& segmentation, int threads);

// The same over a segmentation of 16-, 32- or 64-bit levels (uint16_t, uint32_t, uint64_t): its regions are the
// 8-connected pieces of one level, numbered in scan order as for 8-bit levels.
template <typename Level>
RegionQualityReport QualityOfSegmentation(const LevelRows& grey, const RowsOfLevels<Level>& segmentation, int threads);

}  // namespace korvane
