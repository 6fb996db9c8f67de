// The contrast criterion from the window analysis: every region's sums in the criterion's exact order, its
// contrasts and score, and the size-weighted mean.
#pragma once

#include <cstdint>
#include <vector>

#include <korvane/criteria/contrast/window_contrasts.h>

namespace korvane {

// Internal contrast CI_j, external contrast CE_j and score C_j of every region, indexed by label.
struct RegionScores {
  std::vector<double> internal;
  std::vector<double> external;
  std::vector<double> score;
};

// The criterion from the window contrasts: per region j (labels 0..K-1), S_in sums internal / (V_j - 1) over
// the interior pixels, then over the boundary pixels, and S_out sums external / (V_j - 1) over the boundary
// pixels, each in column-major order, V_j being the region's largest grey level (regions with V_j <= 1 add
// nothing); the region scores are then weighted by size, summed in increasing label order. Returns the
// size-weighted mean of the region scores; fills `scores` when it is not null.
double KorvaneFromContrasts(const WindowContrasts& contrasts, const uint8_t* labels, int K,
                            RegionScores* scores = nullptr);
double KorvaneFromContrasts(const WindowContrasts& contrasts, const uint16_t* labels, int K,
                            RegionScores* scores = nullptr);
double KorvaneFromContrasts(const WindowContrasts& contrasts, const int32_t* labels, int K,
                            RegionScores* scores = nullptr);

}  // namespace korvane
