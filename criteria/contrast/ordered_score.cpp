#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include <korvane/base/parallel_bands.h>
#include <korvane/criteria/contrast/ordered_score.h>

namespace korvane {
Quotients::Quotients() : table_{} {
  for (int V = 2; V < 256; ++V) {
    const double divisor = static_cast<double>(V - 1);
    for (int m = 1; m < 256; ++m) table_[V * 256 + m] = m / divisor;
  }
}

const Quotients& QuotientTable() {
  static const Quotients table;
  return table;
}

RegionSums::RegionSums(const std::vector<int>& maxGrey)
    : maxGrey_(maxGrey.size(), 0), sumIn_(maxGrey.size(), 0.0), sumOut_(maxGrey.size(), 0.0) {
  for (size_t j = 0; j < maxGrey.size(); ++j) {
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

// Regions from this count on are first tried for a sharing by columns (ShareByColumns); fewer regions are
// mostly large ones that span the image.
constexpr int kColumnSharingRegions = 1024;

// Which group sums each region, and the columns each group reads: group g reads columns[g].first ..
// columns[g].second - 1 and sums there the regions j with owner[j] == g, each whole, in the definition's order.
struct Sharing {
  std::vector<int> owner;
  std::vector<std::pair<int, int>> columns;
};

// Shares the regions 0..K-1 out among `groups` groups of nearly equal pixel counts: each region in label order
// goes to the group with the fewest pixels so far (the lowest group on a tie). Every group reads every column.
// Depends on the sizes only.
Sharing ShareBySize(const std::vector<int64_t>& sizes, int K, int W, int groups) {
  Sharing sharing;
  sharing.owner.assign(static_cast<size_t>(K), 0);
  sharing.columns.assign(static_cast<size_t>(groups), {0, W});
  std::vector<int64_t> load(static_cast<size_t>(groups), 0);
  for (int j = 0; j < K; ++j) {
    const auto lightest = std::min_element(load.begin(), load.end());
    sharing.owner[static_cast<size_t>(j)] = static_cast<int>(lightest - load.begin());
    *lightest += std::max<int64_t>(sizes[static_cast<size_t>(j)], 1);
  }
  return sharing;
}

// The first and last column of every region (-1 for a region without pixels).
struct ColumnSpans {
  std::vector<int> first, last;
  explicit ColumnSpans(int K) : first(static_cast<size_t>(K), -1), last(static_cast<size_t>(K), -1) {}
};

// Spans of the column-major W x H labels 0..K-1, found by bands of columns on `parts` threads.
template <typename L>
ColumnSpans SpansOf(const L* labels, int W, int H, int K, int parts) {
  std::vector<ColumnSpans> bands(static_cast<size_t>(parts), ColumnSpans(0));
  ForEachBand(W, parts, [&](int part, int x0, int x1) {
    ColumnSpans spans(K);
    for (int x = x0; x < x1; ++x) {
      const L* column = labels + static_cast<size_t>(x) * H;
      for (int y = 0; y < H; ++y) {
        if (y > 0 && column[y] == column[y - 1]) continue;
        const size_t j = static_cast<size_t>(column[y]);
        if (spans.first[j] < 0) spans.first[j] = x;
        spans.last[j] = x;
      }
    }
    bands[static_cast<size_t>(part)] = std::move(spans);
  });
  ColumnSpans spans = std::move(bands[0]);
  for (size_t p = 1; p < bands.size(); ++p) {
    for (size_t j = 0; j < static_cast<size_t>(K); ++j) {
      if (bands[p].first[j] < 0) continue;
      if (spans.first[j] < 0) spans.first[j] = bands[p].first[j];
      spans.last[j] = bands[p].last[j];
    }
  }
  return spans;
}

// Shares the regions out by where they start: group g takes the regions whose first column lies in its band of
// columns and reads its band and as far to the right as those regions reach. Returns an empty sharing when a
// group would read more than a quarter beyond its band (regions spread across the image): every group would then
// read most of the map.
template <typename L>
Sharing ShareByColumns(const L* labels, int W, int H, int K, int groups) {
  const ColumnSpans spans = SpansOf(labels, W, H, K, groups);
  auto bandStart = [W, groups](int g) { return static_cast<int>(static_cast<int64_t>(W) * g / groups); };
  Sharing sharing;
  sharing.owner.assign(static_cast<size_t>(K), 0);
  sharing.columns.resize(static_cast<size_t>(groups));
  for (int g = 0; g < groups; ++g) sharing.columns[static_cast<size_t>(g)] = {bandStart(g), bandStart(g + 1)};
  for (size_t j = 0; j < static_cast<size_t>(K); ++j) {
    if (spans.first[j] < 0) continue;
    // The band that holds the first column: bandStart(g) <= first < bandStart(g + 1).
    int g = static_cast<int>(static_cast<int64_t>(spans.first[j]) * groups / W);
    while (g + 1 < groups && bandStart(g + 1) <= spans.first[j]) ++g;
    while (g > 0 && bandStart(g) > spans.first[j]) --g;
    sharing.owner[j] = g;
    int& end = sharing.columns[static_cast<size_t>(g)].second;
    end = std::max(end, spans.last[j] + 1);
  }
  for (int g = 0; g < groups; ++g) {
    const int band = bandStart(g + 1) - bandStart(g);
    if (sharing.columns[static_cast<size_t>(g)].second - bandStart(g + 1) > band / 4) return Sharing{};
  }
  return sharing;
}

// Adds the pixels of columns x0..x1-1 of the regions that `selected` picks to `sums`: the interior pixels of
// every region first, then its boundary pixels, each in column-major order. The columns hold every pixel of
// those regions.
template <typename L, typename Selected>
void SumRegions(const WindowContrasts& contrasts, const L* labels, int x0, int x1, RegionSums& sums,
                Selected selected) {
  const int H = contrasts.height;
  for (int pass = 0; pass < 2; ++pass) {
    for (int x = x0; x < x1; ++x) {
      const size_t base = static_cast<size_t>(x) * H;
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
  const int W = contrasts.width;
  const std::vector<int> maxGrey(regions.maxGrey.begin(), regions.maxGrey.begin() + K);
  RegionSums sums(maxGrey);
  const int groups = std::min(BandCount(K, threads), BandCount(W, threads));
  if (groups <= 1) {
    SumRegions(contrasts, labels, 0, W, sums, [](size_t) { return true; });
  } else {
    // Every group sums its own regions, each in the one order of the definition.
    Sharing sharing;
    if (K >= kColumnSharingRegions) sharing = ShareByColumns(labels, W, contrasts.height, K, groups);
    if (sharing.owner.empty()) sharing = ShareBySize(regions.size, K, W, groups);
    std::vector<RegionSums> partial(static_cast<size_t>(groups));
    ForEachBand(groups, groups, [&](int group, int, int) {
      RegionSums own(maxGrey);
      const std::pair<int, int> columns = sharing.columns[static_cast<size_t>(group)];
      SumRegions(contrasts, labels, columns.first, columns.second, own,
                 [&sharing, group](size_t j) { return sharing.owner[j] == group; });
      partial[static_cast<size_t>(group)] = std::move(own);
    });
    for (size_t j = 0; j < sharing.owner.size(); ++j) sums.TakeRegion(partial[static_cast<size_t>(sharing.owner[j])], j);
  }
  const double pixels = static_cast<double>(contrasts.width) * static_cast<double>(contrasts.height);
  return sums.Score(regions.size, regions.boundary, pixels, scores);
}

}  // namespace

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
