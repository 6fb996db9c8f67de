// Per-region sums on threads. A region's sums are chains of additions in column order, so a region is never
// split between threads: the regions are shared out in ranges of labels, and each thread reads only the rows
// where the regions of its range lie. Labels numbered in scan order (as the labelling numbers them) put the
// regions that begin in a band of rows in one range, so that for most maps each thread reads about one band.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <korvane/base/large_buffer.h>
#include <korvane/base/parallel_bands.h>
#include <korvane/criteria/regions/region_sums.h>

namespace korvane {
namespace {

// Maps smaller than this are summed on one thread: a thread would cost more than it saves.
constexpr int64_t kPixelsPerThread = int64_t{1} << 16;

// A sum of grey levels (0..255) of at most this many pixels never leaves the integers that a float holds exactly
// (2^24 / 255), so its single-precision value is the same whatever the order of the additions.
constexpr int64_t kExactSumArea = 16777216 / 255;

int BandsFor(size_t pixels, int height, int threads) {
  return static_cast<int64_t>(pixels) < kPixelsPerThread ? 1 : BandCount(height, threads);
}

// The regions one thread sums: labels first..last-1, all of whose pixels lie in rows rowBegin..rowEnd-1.
struct Share {
  int first = 0;
  int last = 0;
  int rowBegin = 0;
  int rowEnd = 0;
};

// Shares out the labels: share t takes the labels that first appear in band t of the rows (for labels in scan
// order; any numbering gives a partition), then finds the bands where each share's labels appear.
std::vector<Share> ShareOut(const int* labels, int width, int height, int bands, int regions) {
  const size_t w = static_cast<size_t>(width);
  std::vector<int> largest(static_cast<size_t>(bands), -1);
  std::vector<int> bandRow(static_cast<size_t>(bands) + 1, height);
  ForEachBand(height, bands, [&](int s, int y0, int y1) {
    bandRow[static_cast<size_t>(s)] = y0;
    largest[static_cast<size_t>(s)] =
        *std::max_element(labels + static_cast<size_t>(y0) * w, labels + static_cast<size_t>(y1) * w);
  });
  std::vector<Share> shares(static_cast<size_t>(bands));
  for (size_t t = 1; t < shares.size(); ++t) shares[t].first = std::max(shares[t - 1].first, largest[t - 1] + 1);
  for (size_t t = 0; t < shares.size(); ++t) shares[t].last = t + 1 < shares.size() ? shares[t + 1].first : regions;

  // seen[s * bands + t]: band s holds a label of share t. A label of band s is below the first label of share
  // s + 1, so it belongs to share s or an earlier one.
  std::vector<char> seen(static_cast<size_t>(bands) * static_cast<size_t>(bands), 0);
  ForEachBand(height, bands, [&](int s, int y0, int y1) {
    char* own = seen.data() + static_cast<size_t>(s) * static_cast<size_t>(bands);
    const int ownFirst = shares[static_cast<size_t>(s)].first;
    int previous = -1;
    for (size_t p = y0 * w; p < y1 * w; ++p) {
      const int label = labels[p];
      if (label >= ownFirst) {
        own[s] = 1;
      } else if (label != previous) {
        previous = label;
        const auto after = std::upper_bound(shares.begin(), shares.begin() + s + 1, label,
                                            [](int l, const Share& share) { return l < share.first; });
        own[after - shares.begin() - 1] = 1;
      }
    }
  });
  for (int t = 0; t < bands; ++t) {
    Share& share = shares[static_cast<size_t>(t)];
    for (int s = 0; s < bands; ++s) {
      if (!seen[static_cast<size_t>(s) * static_cast<size_t>(bands) + static_cast<size_t>(t)]) continue;
      if (share.rowEnd == 0) share.rowBegin = bandRow[static_cast<size_t>(s)];
      share.rowEnd = bandRow[static_cast<size_t>(s) + 1];
    }
  }
  return shares;
}

// Calls f(label, grey) for every pixel of rows y0..y1-1 in column order (x outer, y inner). The maps are turned a
// strip of columns at a time into small column-major buffers that stay in the cache.
template <typename F>
void InColumnOrder(const int* labels, const LevelRows& grey, int y0, int y1, F f) {
  constexpr int kStrip = 16;
  const int width = grey.width;
  const size_t h = static_cast<size_t>(y1 - y0);
  std::vector<int> stripLabels(kStrip * h);
  std::vector<unsigned char> stripGrey(kStrip * h);
  for (int x0 = 0; x0 < width; x0 += kStrip) {
    const int n = std::min(kStrip, width - x0);
    for (size_t y = 0; y < h; ++y) {
      const int* rowLabels = labels + (static_cast<size_t>(y0) + y) * static_cast<size_t>(width) + x0;
      const unsigned char* rowGrey = grey.rows[static_cast<size_t>(y0) + y] + x0;
      for (int c = 0; c < n; ++c) {
        stripLabels[c * h + y] = rowLabels[c];
        stripGrey[c * h + y] = rowGrey[c];
      }
    }
    for (size_t p = 0; p < static_cast<size_t>(n) * h; ++p) f(stripLabels[p], stripGrey[p]);
  }
}

// The tables one share fills, zeros at first: areas, squared deviations, and a slot per region that holds its
// exact sum, then its single-precision sum and mean (a double holds each of them exactly).
struct Tables {
  int64_t* area;
  double* squares;
  double* mean;
};

void SumShare(const int* labels, const LevelRows& grey, const Share& share, const Tables& t) {
  const int first = share.first;
  const auto count = static_cast<unsigned>(share.last - share.first);
  const auto mine = [first, count](int label) { return static_cast<unsigned>(label - first) < count; };

  // Areas and exact sums, in any order.
  const size_t w = static_cast<size_t>(grey.width);
  for (int y = share.rowBegin; y < share.rowEnd; ++y) {
    const int* rowLabels = labels + static_cast<size_t>(y) * w;
    const unsigned char* rowGrey = grey.rows[static_cast<size_t>(y)];
    for (size_t x = 0; x < w; ++x) {
      const int label = rowLabels[x];
      if (!mine(label)) continue;
      ++t.area[label];
      t.mean[label] += rowGrey[x];
    }
  }
  bool large = false;
  for (int l = share.first; l < share.last; ++l) large = large || t.area[l] > kExactSumArea;
  // Only a region too large for its sum to be exact needs its single-precision sum in column order.
  if (large) {
    std::fill(t.mean + share.first, t.mean + share.last, 0.0);
    InColumnOrder(labels, grey, share.rowBegin, share.rowEnd, [&](int label, unsigned char g) {
      if (mine(label)) t.mean[label] = static_cast<float>(t.mean[label]) + static_cast<float>(g);
    });
  }
  for (int l = share.first; l < share.last; ++l) {
    t.mean[l] = static_cast<float>(t.mean[l]) / static_cast<float>(t.area[l]);
  }

  // Squared deviations from the single-precision mean, in double precision, in column order.
  InColumnOrder(labels, grey, share.rowBegin, share.rowEnd, [&](int label, unsigned char g) {
    if (!mine(label)) return;
    const double deviation = static_cast<double>(g) - t.mean[label];
    t.squares[label] += deviation * deviation;
  });
}

}  // namespace

LabelRange RangeOfLabels(const int* labels, size_t count, int threads) {
  LabelRange range;
  if (count == 0) return range;
  const int parts = BandsFor(count, static_cast<int>(std::min<size_t>(count, 1 << 30)), threads);
  std::vector<LabelRange> found(static_cast<size_t>(parts));
  const auto n = static_cast<int64_t>(count);
  ForEachBand(parts, parts, [&](int part, int, int) {
    const int* begin = labels + n * part / parts;
    const int* end = labels + n * (part + 1) / parts;
    const auto [low, high] = std::minmax_element(begin, end);
    found[static_cast<size_t>(part)] = {*low, *high};
  });
  range = found[0];
  for (const LabelRange& r : found) {
    range.smallest = std::min(range.smallest, r.smallest);
    range.largest = std::max(range.largest, r.largest);
  }
  return range;
}

RegionSums SumRegions(const int* labels, const LevelRows& grey, int regions, int threads) {
  RegionSums sums;
  const size_t pixels = static_cast<size_t>(grey.width) * static_cast<size_t>(grey.height);
  // The three tables are zero-filled as vectors are: on threads of their own, each filling its own.
  const size_t n = static_cast<size_t>(std::max(regions, 0));
  ForEachBand(3, regions < (1 << 16) ? 1 : threads, [&](int, int begin, int end) {
    for (int table = begin; table < end; ++table) {
      if (table == 0) sums.areas = HugePageVector<int64_t>(n);
      if (table == 1) sums.squaredErrors = HugePageVector<double>(n);
      if (table == 2) sums.means = HugePageVector<double>(n);
    }
  });
  if (pixels == 0 || regions <= 0) return sums;
  const int bands = BandsFor(pixels, grey.height, threads);
  const std::vector<Share> shares = ShareOut(labels, grey.width, grey.height, bands, regions);
  const Tables tables{sums.areas.data(), sums.squaredErrors.data(), sums.means.data()};
  ForEachBand(bands, bands, [&](int t, int, int) {
    const Share& share = shares[static_cast<size_t>(t)];
    if (share.first < share.last) SumShare(labels, grey, share, tables);
  });
  return sums;
}

}  // namespace korvane
