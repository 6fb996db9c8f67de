#include <cstddef>

#include <korvane/criteria/contrast/ordered_score.h>

namespace korvane {
namespace {

// Regions up to this count get a table of their quotients m / (V_j - 1); beyond, each quotient is computed
// where it is needed. Both are the same division, so the sums are the same bits.
constexpr size_t kQuotientTableRegions = 1024;

}  // namespace

RegionSums::RegionSums(const std::vector<int>& maxGrey)
    : divisors_(maxGrey.size(), 0.0),
      tabulated_(maxGrey.size() <= kQuotientTableRegions),
      sumIn_(maxGrey.size(), 0.0),
      sumOut_(maxGrey.size(), 0.0) {
  for (size_t j = 0; j < maxGrey.size(); ++j) {
    if (maxGrey[j] > 1) divisors_[j] = static_cast<double>(maxGrey[j] - 1);
  }
  if (!tabulated_) return;
  quotients_.assign(maxGrey.size() * 256, 0.0);
  for (size_t j = 0; j < maxGrey.size(); ++j) {
    if (divisors_[j] == 0.0) continue;
    for (int m = 1; m < 256; ++m) quotients_[j * 256 + m] = m / divisors_[j];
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
  return weighted / pixels;
}

namespace {

template <typename L>
double OrderedScore(const WindowContrasts& contrasts, const L* labels, int K, RegionScores* scores) {
  const int W = contrasts.width;
  const int H = contrasts.height;
  const RegionTallies& regions = contrasts.regions;
  RegionSums sums(std::vector<int>(regions.maxGrey.begin(), regions.maxGrey.begin() + K));
  // The interior pixels of every region first, then its boundary pixels, each in column-major order.
  for (int pass = 0; pass < 2; ++pass) {
    for (int x = 0; x < W; ++x) {
      const size_t base = static_cast<size_t>(x) * H;
      const uint64_t* bits = contrasts.interiorBits.data() + static_cast<size_t>(x) * contrasts.wordsPerLine;
      sums.AddColumn(
          pass == 0, labels + base, contrasts.internal.data() + base, contrasts.external.data() + base,
          [bits](int y) { return (bits[y / 64] >> (y % 64)) & 1U; }, H);
    }
  }
  return sums.Score(regions.size, regions.boundary, static_cast<double>(W) * static_cast<double>(H), scores);
}

}  // namespace

double KorvaneFromContrasts(const WindowContrasts& contrasts, const uint8_t* labels, int K, RegionScores* scores) {
  return OrderedScore(contrasts, labels, K, scores);
}

double KorvaneFromContrasts(const WindowContrasts& contrasts, const uint16_t* labels, int K, RegionScores* scores) {
  return OrderedScore(contrasts, labels, K, scores);
}

double KorvaneFromContrasts(const WindowContrasts& contrasts, const int32_t* labels, int K, RegionScores* scores) {
  return OrderedScore(contrasts, labels, K, scores);
}

}  // namespace korvane
