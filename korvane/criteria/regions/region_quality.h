// The region-count quality criterion as data: its value with the per-region figures it is made of.
#pragma once

#include <cstdint>
#include <vector>

class ImageGris;

namespace korvane {

struct LevelRows;
template <typename Level>
struct RowsOfLevels;

struct RegionQualityReport {
  double value = 0;                   // Q = T sqrt(R) / (A x 10000)
  int regions = 0;                    // R, the connected regions
  std::vector<int64_t> areas;         // A_i, by region label 0..R-1
  std::vector<double> squaredErrors;  // e_i, squared deviations from the single-precision region mean
  std::vector<double> terms;          // e_i / (1 + ln A_i) + (m_i / A_i)^2
};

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
