// The per-region sums of the region-count quality criterion, on threads that share out the regions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <korvane/criteria/regions/band_labelling.h>

namespace korvane {

struct RegionSums {
  std::vector<int64_t> areas;         // pixels of each region
  std::vector<double> squaredErrors;  // squared deviations from the region's single-precision mean
  std::vector<double> means;          // the single-precision region means, held exactly
};

// The smallest and largest label of a row-major label map (0 and -1 for an empty map).
struct LabelRange {
  int smallest = 0;
  int largest = -1;
};
LabelRange RangeOfLabels(const int* labels, size_t count, int threads);

// Areas and squared errors of the regions 0..regions-1 of `labels` (row-major over the extent of `grey`, every
// label in that range) over the grey levels. A region's mean is its single-precision sum of grey levels in column
// order (x outer, y inner) divided by its area, and its squared deviations are added in double precision in the
// same order. Each region's sums are made by one thread, so every thread count gives the same bits.
RegionSums SumRegions(const int* labels, const LevelRows& grey, int regions, int threads);

}  // namespace korvane
