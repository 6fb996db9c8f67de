// The contrast criterion from the window analysis: every region's sums in the criterion's exact order, its
// contrasts and score, and the size-weighted mean.
#pragma once

#include <cstddef>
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

// The quotients m / (V - 1) of a window maximum m (0..255) by a region's largest grey level less one, for V = 2..255:
// the very divisions that the sums would make, computed once for every region.
// The one table (512 KiB) is QuotientTable().
class Quotients {
 public:
  // The row of V (2..255): row[m] = m / (V - 1).
  const double* Row(int V) const { return table_ + static_cast<size_t>(V) * 256; }

 private:
  Quotients();
  friend const Quotients& QuotientTable();
  double table_[256 * 256];
};
const Quotients& QuotientTable();

// The running sums S_in and S_out of every region, fed column after column in the criterion's order. A region adds
// m / (V_j - 1) for every window maximum m, and nothing at all when V_j <= 1 (a zero term would leave the sum
// unchanged). Each run of equal labels in a column is summed in registers; the terms keep their order.
class RegionSums {
 public:
  RegionSums() = default;
  // maxGrey[j]: V_j of region j.
  explicit RegionSums(const std::vector<int>& maxGrey);

  // Adds the pixels y = 0..H-1 of one column whose interior(y) equals interiorPass: their internal maxima to S_in
  // and, for boundary pixels, first their external maxima to S_out. labels[y] must be below the region count.
  template <typename L, typename Interior>
  void AddColumn(bool interiorPass, const L* labels, const uint8_t* internal, const uint8_t* external,
                 Interior interior, int H) {
    AddColumn(interiorPass, labels, internal, external, interior, H, [](size_t) { return true; });
  }

  // The same, for the regions j with selected(j) only: the others' pixels are skipped.
  template <typename L, typename Interior, typename Selected>
  void AddColumn(bool interiorPass, const L* labels, const uint8_t* internal, const uint8_t* external,
                 Interior interior, int H, Selected selected) {
    const Quotients& quotients = QuotientTable();
    int start = 0;
    while (start < H) {
      const size_t j = static_cast<size_t>(labels[start]);
      int end = start + 1;
      while (end < H && static_cast<size_t>(labels[end]) == j) ++end;
      const int V = maxGrey_[j];
      if (V > 1 && selected(j)) {
        double in = sumIn_[j];
        double out = sumOut_[j];
        const double* q = quotients.Row(V);
        for (int y = start; y < end; ++y) {
          if (static_cast<bool>(interior(y)) != interiorPass) continue;
          if (!interiorPass && external[y] != 0) out += q[external[y]];
          if (internal[y] != 0) in += q[internal[y]];
        }
        sumIn_[j] = in;
        sumOut_[j] = out;
      }
      start = end;
    }
  }

  // Adds the interior pixels among the rows start..end-1 of a run of region j (bit y of `interior` set) to S_in.
  void AddInteriorRun(size_t j, const uint8_t* internal, const uint64_t* interior, int start, int end) {
    const int V = maxGrey_[j];
    if (V <= 1) return;
    const double* q = QuotientTable().Row(V);
    double in = sumIn_[j];
    for (int y = start; y < end; ++y) {
      if (((interior[y / 64] >> (y % 64)) & 1U) != 0 && internal[y] != 0) in += q[internal[y]];
    }
    sumIn_[j] = in;
  }

  // The size-weighted mean of the region scores over `pixels` pixels, from the regions' sizes and boundary pixel
  // counts; fills `scores` when it is not null.
  double Score(const std::vector<int64_t>& size, const std::vector<int64_t>& boundary, double pixels,
               RegionScores* scores) const;

  // Takes the sums of region j from `other` (which summed that region on its own).
  void TakeRegion(const RegionSums& other, size_t j) {
    sumIn_[j] = other.sumIn_[j];
    sumOut_[j] = other.sumOut_[j];
  }

 private:
  std::vector<uint8_t> maxGrey_;  // V_j, or 0 for a region that adds nothing (V_j <= 1)
  std::vector<double> sumIn_;
  std::vector<double> sumOut_;
};

// Shares the regions 0..K-1 out among `groups` groups of nearly equal pixel counts, for their sums on threads: each
// region in label order goes to the group with the fewest pixels so far (the lowest group on a tie). owner[j] is
// the group of region j; depends on the sizes only.
std::vector<int> ShareRegions(const std::vector<int64_t>& sizes, int K, int groups);

// The criterion from the window contrasts: per region j (labels 0..K-1), S_in sums internal / (V_j - 1) over
// the interior pixels, then over the boundary pixels, and S_out sums external / (V_j - 1) over the boundary
// pixels, each in column-major order, V_j being the region's largest grey level (regions with V_j <= 1 add
// nothing); the region scores are then weighted by size, summed in increasing label order. Returns the
// size-weighted mean of the region scores; fills `scores` when it is not null. With several threads the regions
// are shared out among them, each region's sums staying whole on one thread, so every count gives the same bits.
double KorvaneFromContrasts(const WindowContrasts& contrasts, const uint8_t* labels, int K,
                            RegionScores* scores = nullptr, int threads = 1);
double KorvaneFromContrasts(const WindowContrasts& contrasts, const uint16_t* labels, int K,
                            RegionScores* scores = nullptr, int threads = 1);
double KorvaneFromContrasts(const WindowContrasts& contrasts, const int32_t* labels, int K,
                            RegionScores* scores = nullptr, int threads = 1);

}  // namespace korvane
