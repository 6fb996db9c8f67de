#include <cstddef>

#include <korvane/criteria/contrast/ordered_score.h>

namespace korvane {
namespace {

// Regions up to this count get a table of their quotients m / (V_j - 1); beyond, each quotient is computed
// where it is needed. Both are the same division, so the sums are the same bits.
constexpr int kQuotientTableRegions = 1024;

template <typename L>
double OrderedScore(const WindowContrasts& contrasts, const L* labels, int K, RegionScores* scores) {
  const int W = contrasts.width;
  const int H = contrasts.height;
  const RegionTallies& regions = contrasts.regions;
  const size_t regionCount = static_cast<size_t>(K);
  // A region adds m / (V_j - 1) for every window maximum m, and nothing at all when V_j <= 1; a zero term would
  // leave the sum unchanged.
  std::vector<double> divisors(regionCount, 0.0);
  for (size_t j = 0; j < regionCount; ++j) {
    if (regions.maxGrey[j] > 1) divisors[j] = static_cast<double>(regions.maxGrey[j] - 1);
  }
  const bool tabulated = K <= kQuotientTableRegions;
  std::vector<double> quotients(tabulated ? regionCount * 256 : 0, 0.0);
  for (size_t j = 0; tabulated && j < regionCount; ++j) {
    if (divisors[j] == 0.0) continue;
    for (int m = 1; m < 256; ++m) quotients[j * 256 + m] = m / divisors[j];
  }
  std::vector<double> sumIn(regionCount, 0.0);
  std::vector<double> sumOut(regionCount, 0.0);
  // The interior pixels of every region first, then its boundary pixels, each in column-major order. Each run
  // of equal labels in a column is summed in registers; the terms keep their order.
  for (int pass = 0; pass < 2; ++pass) {
    const bool interiorPass = pass == 0;
    for (int x = 0; x < W; ++x) {
      const size_t base = static_cast<size_t>(x) * H;
      const L* lab = labels + base;
      const uint8_t* internal = contrasts.internal.data() + base;
      const uint8_t* external = contrasts.external.data() + base;
      const uint64_t* bits = contrasts.interiorBits.data() + static_cast<size_t>(x) * contrasts.wordsPerLine;
      int start = 0;
      while (start < H) {
        const size_t j = static_cast<size_t>(lab[start]);
        int end = start + 1;
        while (end < H && static_cast<size_t>(lab[end]) == j) ++end;
        const double divisor = divisors[j];
        if (divisor != 0.0) {
          double in = sumIn[j];
          double out = sumOut[j];
          const double* q = tabulated ? quotients.data() + j * 256 : nullptr;
          auto term = [&](uint8_t m) { return q != nullptr ? q[m] : m / divisor; };
          for (int y = start; y < end; ++y) {
            const bool interior = (bits[y / 64] >> (y % 64)) & 1U;
            if (interior != interiorPass) continue;
            if (!interiorPass && external[y] != 0) out += term(external[y]);
            if (internal[y] != 0) in += term(internal[y]);
          }
          sumIn[j] = in;
          sumOut[j] = out;
        }
        start = end;
      }
    }
  }
  if (scores != nullptr) {
    scores->internal.assign(regionCount, 0.0);
    scores->external.assign(regionCount, 0.0);
    scores->score.assign(regionCount, 0.0);
  }
  double weighted = 0.0;
  for (size_t j = 0; j < regionCount; ++j) {
    const int64_t size = regions.size[j];
    const int64_t boundary = regions.boundary[j];
    const double internalContrast = size > 0 ? sumIn[j] / static_cast<double>(size) : 1.0;
    const double externalContrast = boundary > 0 ? sumOut[j] / static_cast<double>(boundary) : 1.0;
    double score = 0.0;
    if (0 < internalContrast && internalContrast < externalContrast) {
      score = 1 - internalContrast / externalContrast;
    } else if (internalContrast == 0) {
      score = externalContrast;
    }
    weighted += static_cast<double>(size) * score;
    if (scores != nullptr) {
      scores->internal[j] = internalContrast;
      scores->external[j] = externalContrast;
      scores->score[j] = score;
    }
  }
  return weighted / (static_cast<double>(W) * static_cast<double>(H));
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
