/*
 * Computes the contrast criterion from the window contrasts. RegionSums holds each region's
 * largest grey level and its running S_in and S_out. OrderedScore feeds it every column twice:
 * interior pixels first, then boundary pixels. With several threads, ShareRegions gives each
 * region to one group; each group reads the whole map but sums only its own regions, and the
 * per-region sums are copied back before Score forms the size-weighted mean.
 */
#include <algorithm>
#include <cstddef>

#include <korvane/base/parallel_bands.h>
#include <korvane/criteria/contrast/ordered_score.h>

namespace korvane {

// table_{} zeroes everything first, so rows V = 0 and 1 and column m = 0 stay 0; AddColumn never
// reads them.
Quotients::Quotients() : table_{} {
  for (int V = 2; V < 256; ++V) {
    const double divisor = static_cast<double>(V - 1);
    for (int m = 1; m < 256; ++m) table_[V * 256 + m] = m / divisor;
  }
}

// A function-local static is built once, on the first call, even when several threads call at the
// same time.
const Quotients& QuotientTable() {
  static const Quotients table;
  return table;
}

RegionSums::RegionSums(const std::vector<int>& maxGrey)
    : maxGrey_(maxGrey.size(), 0), sumIn_(maxGrey.size(), 0.0), sumOut_(maxGrey.size(), 0.0) {
  for (size_t j = 0; j < maxGrey.size(); ++j) {
    // Levels 0 and 1 stay 0, which AddColumn reads as "adds nothing".
    if (maxGrey[j] > 1) maxGrey_[j] = static_cast<uint8_t>(maxGrey[j]);
  }
}

double RegionSums::Score(const std::vector<int64_t>& size, const std::vector<int64_t>& boundary, double pixels,
                         RegionScores* scores) const {
  const size_t regionCount = sumIn_.size();
  if (scores != nullptr) {
    scores->internal.assign(regionCount, 0.0);
    scores->external.assign(regionCount, 0.0);
    scores->score.assign(regionCount, 0.0);
  }
  double weighted = 0.0;
  for (size_t j = 0; j < regionCount; ++j) {
    // An empty region or one without boundary pixels takes contrast 1.0. Example: CI = 0.2 and CE
    // = 0.5 give 1 - 0.4 = 0.6; CI = 0 gives CE; CI >= CE gives 0.
    const double internalContrast = size[j] > 0 ? sumIn_[j] / static_cast<double>(size[j]) : 1.0;
    const double externalContrast = boundary[j] > 0 ? sumOut_[j] / static_cast<double>(boundary[j]) : 1.0;
    double score = 0.0;
    if (0 < internalContrast && internalContrast < externalContrast) {
      score = 1 - internalContrast / externalContrast;
    } else if (internalContrast == 0) {
      score = externalContrast;
    }
    weighted += static_cast<double>(size[j]) * score;
    if (scores != nullptr) {
      scores->internal[j] = internalContrast;
      scores->external[j] = externalContrast;
      scores->score[j] = score;
    }
  }
  // The size-weighted sum is divided by W x H, not by the sum of the sizes.
  return weighted / pixels;
}

std::vector<int> ShareRegions(const std::vector<int64_t>& sizes, int K, int groups) {
  std::vector<int> owner(static_cast<size_t>(K), 0);
  std::vector<int64_t> load(static_cast<size_t>(groups), 0);
  // Example: sizes {5, 3, 2, 2} over 2 groups give owners {0, 1, 1, 0}. min_element picks the
  // first minimum, so a tie goes to the lower group. A region of size 0 still counts as 1.
  for (int j = 0; j < K; ++j) {
    const auto lightest = std::min_element(load.begin(), load.end());
    owner[static_cast<size_t>(j)] = static_cast<int>(lightest - load.begin());
    *lightest += std::max<int64_t>(sizes[static_cast<size_t>(j)], 1);
  }
  return owner;
}

namespace {

// Adds the pixels of the regions that `selected` picks to `sums`: the interior pixels of every region first,
// then its boundary pixels, each in column-major order.
template <typename L, typename Selected>
void SumRegions(const WindowContrasts& contrasts, const L* labels, RegionSums& sums, Selected selected) {
  const int W = contrasts.width;
  const int H = contrasts.height;
  // The pass order fixes the order of the terms in S_in, and so its floating-point bits.
  for (int pass = 0; pass < 2; ++pass) {
    for (int x = 0; x < W; ++x) {
      const size_t base = static_cast<size_t>(x) * H;
      // Each column holds wordsPerLine 64-bit words, one bit per row.
      const uint64_t* bits = contrasts.interiorBits.data() + static_cast<size_t>(x) * contrasts.wordsPerLine;
      sums.AddColumn(
          pass == 0, labels + base, contrasts.internal.data() + base, contrasts.external.data() + base,
          [bits](int y) { return (bits[y / 64] >> (y % 64)) & 1U; }, H, selected);
    }
  }
}

template <typename L>
double OrderedScore(const WindowContrasts& contrasts, const L* labels, int K, RegionScores* scores, int threads) {
  const RegionTallies& regions = contrasts.regions;
  const std::vector<int> maxGrey(regions.maxGrey.begin(), regions.maxGrey.begin() + K);
  RegionSums sums(maxGrey);
  const int groups = BandCount(K, threads);
  if (groups <= 1) {
    SumRegions(contrasts, labels, sums, [](size_t) { return true; });
  } else {
    // Every group reads the whole map and sums its own regions, each in the one order of the definition.
    const std::vector<int> owner = ShareRegions(regions.size, K, groups);
    std::vector<RegionSums> partial(static_cast<size_t>(groups));
    // Each group is a band of one index, so the row bounds are unused.
    ForEachBand(groups, groups, [&](int group, int, int) {
      RegionSums own(maxGrey);
      SumRegions(contrasts, labels, own, [&owner, group](size_t j) { return owner[j] == group; });
      partial[static_cast<size_t>(group)] = std::move(own);
    });
    // Each region's sums came from exactly one group, in the same order as one thread would use,
    // so the result does not depend on the thread count.
    for (size_t j = 0; j < owner.size(); ++j) sums.TakeRegion(partial[static_cast<size_t>(owner[j])], j);
  }
  const double pixels = static_cast<double>(contrasts.width) * static_cast<double>(contrasts.height);
  return sums.Score(regions.size, regions.boundary, pixels, scores);
}

}  // namespace

// One overload for each map width that RankedLabels may fill.
double KorvaneFromContrasts(const WindowContrasts& contrasts, const uint8_t* labels, int K, RegionScores* scores,
                            int threads) {
  return OrderedScore(contrasts, labels, K, scores, threads);
}

double KorvaneFromContrasts(const WindowContrasts& contrasts, const uint16_t* labels, int K, RegionScores* scores,
                            int threads) {
  return OrderedScore(contrasts, labels, K, scores, threads);
}

double KorvaneFromContrasts(const WindowContrasts& contrasts, const int32_t* labels, int K, RegionScores* scores,
                            int threads) {
  return OrderedScore(contrasts, labels, K, scores, threads);
}

}  // namespace korvane
