// Region-count quality criterion: the grey-level spread inside each connected region, plus a penalty for many
// regions and for many regions of the same size. Lower is better.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <korvane/base/large_buffer.h>
#include <korvane/base/parallel_bands.h>
#include <korvane/base/thread_count.h>
#include <korvane/criteria/regions/band_labelling.h>
#include <korvane/criteria/regions/labelling.h>
#include <korvane/criteria/regions/quality_evaluation.h>
#include <korvane/criteria/regions/region_errors.h>
#include <korvane/criteria/regions/region_labels.h>
#include <korvane/criteria/regions/region_quality.h>
#include <korvane/criteria/regions/region_sums.h>
#include <korvane/image/image_gris.h>

namespace {

void RefuseEmpty(int width, int height) {
  // Without a pixel the criterion would be 0 / 0, returned as if it were a score.
  if (width <= 0 || height <= 0)
    korvane::RefuserRegions(
        "CritereQualiteRegions: segmentation vide...\n",
        "the segmentation (" + std::to_string(width) + " x " + std::to_string(height) + ") has no pixel");
}

}  // namespace

namespace {

// The number of regions of each area.
std::vector<int> RegionsOfArea(const std::vector<int64_t>& area) {
  const int64_t largestArea = area.empty() ? 0 : *std::max_element(area.begin(), area.end());
  std::vector<int> regionsOfArea(static_cast<size_t>(largestArea) + 1, 0);
  for (int64_t a : area) ++regionsOfArea[static_cast<size_t>(a)];
  return regionsOfArea;
}

// The criterion over labels 0..regions-1 (every one present) of the extent of `grey`.
korvane::RegionQualityReport QualityOfLabels(const korvane::LevelRows& grey, const int* labels, int regions,
                                             int threads) {
  using korvane::ForEachBand;
  korvane::RegionQualityReport report;
  report.regions = regions;
  // Areas, and squared deviations from the single-precision region means, each region's sums in column order.
  korvane::RegionSums sums = korvane::SumRegions(labels, grey, regions, threads);
  report.areas = std::move(sums.areas);
  report.squaredErrors = std::move(sums.squaredErrors);
  report.terms = std::move(sums.means);  // each term takes the place of its region's mean
  const std::vector<int64_t>& area = report.areas;
  const std::vector<int> regionsOfArea = RegionsOfArea(area);

  // The terms, each on its own, then their sum in region order.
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

}  // namespace

korvane::RegionQualityReport korvane::EvaluateRegionQuality(const ImageGris& original, const std::vector<int>& labels,
                                                            int width, int height) {
  const int threads = DefaultThreadCount();
  std::vector<unsigned char> storage;
  const LevelRows grey = LevelRowsOf(original, width, height, storage);
  // The labels are 0..R-1: R comes from the map.
  const LabelRange range = RangeOfLabels(labels.data(), labels.size(), threads);
  if (range.smallest < 0)
    korvane::RefuserRegions("EvaluateRegionQuality: etiquette negative...\n",
                            "a label is negative (" + std::to_string(range.smallest) + "); labels are 0 or more");
  return QualityOfLabels(grey, labels.data(), range.largest + 1, threads);
}

template <typename Level>
korvane::RegionQualityReport korvane::QualityOfSegmentation(const LevelRows& grey,
                                                            const RowsOfLevels<Level>& segmentation, int threads) {
  // The map is working memory, not a result: it is left uninitialised and filled by the bands' threads.
  LargeBuffer<int> labels(static_cast<size_t>(segmentation.width) * static_cast<size_t>(segmentation.height));
  const int regions = LabelInBandsInto(segmentation, threads, labels.data());
  return QualityOfLabels(grey, labels.data(), regions, threads);
}

korvane::RegionQualityReport korvane::QualityOfSegmentation(const LevelRows& grey, const LevelRows& segmentation,
                                                            int threads) {
  return QualityOfSegmentation<unsigned char>(grey, segmentation, threads);
}

#define KORVANE_QUALITY_OF_SEGMENTATION_FOR(Level)                                              \
  template korvane::RegionQualityReport korvane::QualityOfSegmentation<Level>(const LevelRows&, \
                                                                              const RowsOfLevels<Level>&, int);
KORVANE_QUALITY_OF_SEGMENTATION_FOR(uint16_t)
KORVANE_QUALITY_OF_SEGMENTATION_FOR(uint32_t)
KORVANE_QUALITY_OF_SEGMENTATION_FOR(uint64_t)
#undef KORVANE_QUALITY_OF_SEGMENTATION_FOR

korvane::RegionQualityReport korvane::EvaluateRegionQuality(const ImageGris& original, const ImageGris& segmentation) {
  RefuseEmpty(segmentation.GetLargeur(), segmentation.GetHauteur());
  const int width = segmentation.GetLargeur();
  const int height = segmentation.GetHauteur();
  std::vector<unsigned char> greyStorage;
  std::vector<unsigned char> segmentationStorage;
  return QualityOfSegmentation(LevelRowsOf(original, width, height, greyStorage),
                               LevelRowsOf(segmentation, width, height, segmentationStorage), DefaultThreadCount());
}

void korvane::RefuseEmptySegmentation(int width, int height) { RefuseEmpty(width, height); }
