// The region-count quality criterion as data: its value with the per-region figures it is made of.
#pragma once

#include <cstdint>
#include <vector>

namespace korvane {

struct RegionQualityReport {
  double value = 0;                   // Q = T sqrt(R) / (A x 10000)
  int regions = 0;                    // R, the connected regions
  std::vector<int64_t> areas;         // A_i, by region label 0..R-1
  std::vector<double> squaredErrors;  // e_i, squared deviations from the single-precision region mean
  std::vector<double> terms;          // e_i / (1 + ln A_i) + (m_i / A_i)^2
};

}  // namespace korvane
