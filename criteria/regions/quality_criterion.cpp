// Region-count quality criterion: the grey-level spread inside each connected region, plus a penalty for many
// regions and for many regions of the same size. Lower is better.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include <korvane/base/large_buffer.h>
#include <korvane/base/parallel_bands.h>
#include <korvane/base/thread_count.h>
#include <korvane/criteria/regions/band_labelling.h>
#include <korvane/criteria/regions/labelling.h>
#include <korvane/criteria/regions/region_errors.h>
#include <korvane/criteria/regions/region_labels.h>
#include <korvane/criteria/regions/region_quality.h>
#include <korvane/criteria/regions/region_sums.h>
#include <korvane/image/image_gris.h>

namespace {

void RefuseEmpty(int width, int height) {
  // Without a pixel the criterion would be 0 / 0, returned as if it were a score.
  if (width <= 0 || height <= 0) korvane::RefuserRegions("CritereQualiteRegions: segmentation vide...\n");
}

}  // namespace

korvane::RegionQualityReport korvane::EvaluateRegionQuality(const ImageGris& original, const std::vector<int>& labels,
                                                            int width, int height) {
  RegionQualityReport report;
  const int threads = DefaultThreadCount();
  std::vector<unsigned char> storage;
  const LevelRows grey = LevelRowsOf(original, width, height, storage);
  // The labels are 0..R-1: R comes from the map.
  const LabelRange range = RangeOfLabels(labels, threads);
  if (range.smallest < 0) korvane::RefuserRegions("EvaluateRegionQuality: etiquette negative...\n");
  const int regions = range.largest + 1;
  report.regions = regions;

  // Areas, and squared deviations from the single-precision region means, each region's sums in column order.
  RegionSums sums = SumRegions(labels, grey, regions, threads);
  report.areas = std::move(sums.areas);
  report.squaredErrors = std::move(sums.squaredErrors);
  const std::vector<int64_t>& area = report.areas;

  // Number of regions of each area.
  const int64_t largestArea = area.empty() ? 0 : *std::max_element(area.begin(), area.end());
  std::vector<int> regionsOfArea(static_cast<size_t>(largestArea) + 1, 0);
  for (int64_t a : area) ++regionsOfArea[static_cast<size_t>(a)];

  // The terms, each on its own, then their sum in region order.
  report.terms = HugePageVector<double>(static_cast<size_t>(regions));
  ForEachBand(regions, regions < (1 << 16) ? 1 : threads, [&](int, int begin, int end) {
    for (int i = begin; i < end; ++i) {
      const double a = static_cast<double>(area[i]);
      const double sameArea = static_cast<double>(regionsOfArea[area[i]]) / a;
      report.terms[i] = report.squaredErrors[i] / (1.0 + std::log(a)) + sameArea * sameArea;
    }
  });
  double total = 0.0;
  int64_t pixels = 0;
  for (int i = 0; i < regions; ++i) {
    pixels += area[i];
    total += report.terms[i];
  }
  // The pixel count times 10000 is formed in double precision: as an int it would overflow past 214748 pixels.
  report.value = total * std::sqrt(static_cast<double>(regions)) / (static_cast<double>(pixels) * 10000.0);
  return report;
}

korvane::RegionQualityReport korvane::EvaluateRegionQuality(const ImageGris& original, const ImageGris& segmentation) {
  RefuseEmpty(segmentation.GetLargeur(), segmentation.GetHauteur());
  int regions = 0;
  const std::vector<int> labels = ConnectedRegionLabels(segmentation, regions);
  return EvaluateRegionQuality(original, labels, segmentation.GetLargeur(), segmentation.GetHauteur());
}

void korvane::RefuseEmptySegmentation(int width, int height) { RefuseEmpty(width, height); }
