// Region-count quality criterion: the grey-level spread inside each connected region, plus a penalty for many
// regions and for many regions of the same size. Lower is better.
#include <cmath>
#include <cstdint>
#include <iostream>
#include <unordered_map>
#include <vector>

#include "base/console.h"
#include "criteria/regions/labelling.h"
#include "criteria/regions/region_errors.h"
#include "criteria/regions/region_labels.h"
#include "criteria/regions/region_quality.h"
#include "image/image_couleur.h"
#include "image/image_gris.h"

namespace {

void RefuseEmpty(int width, int height) {
  // Without a pixel the criterion would be 0 / 0, returned as if it were a score.
  if (width <= 0 || height <= 0) korvane::RefuserRegions("CritereQualiteRegions: segmentation vide...\n");
}

}  // namespace

korvane::RegionQualityReport korvane::EvaluateRegionQuality(const ImageGris& original, const std::vector<int>& labels,
                                                            int width, int height) {
  const auto at = [&labels, width](int x, int y) { return labels[static_cast<size_t>(y) * width + x]; };
  RegionQualityReport report;
  // The labels are 0..R-1: their areas and R come from one pass over the map.
  std::vector<int64_t>& area = report.areas;
  for (int x = 0; x < width; ++x) {
    for (int y = 0; y < height; ++y) {
      const size_t label = static_cast<size_t>(at(x, y));
      if (label >= area.size()) area.resize(label + 1, 0);
      ++area[label];
    }
  }
  const int regions = static_cast<int>(area.size());
  report.regions = regions;

  // Sums per region in single precision, in the order of a whole-image scan (x outer, y inner), as a scan per
  // region would add them.
  std::vector<float> sum(regions, 0.0f);
  for (int x = 0; x < width; ++x) {
    for (int y = 0; y < height; ++y) sum[at(x, y)] += static_cast<float>(original.GetPixel(x, y));
  }
  std::vector<float> mean(regions);
  for (int i = 0; i < regions; ++i) mean[i] = sum[i] / static_cast<float>(area[i]);

  // Squared deviations from the (single-precision) region mean, summed in double precision in scan order.
  report.squaredErrors.assign(regions, 0.0);
  for (int x = 0; x < width; ++x) {
    for (int y = 0; y < height; ++y) {
      const int label = at(x, y);
      const double deviation = static_cast<double>(original.GetPixel(x, y)) - static_cast<double>(mean[label]);
      report.squaredErrors[label] += deviation * deviation;
    }
  }

  std::unordered_map<int64_t, int> regionsOfArea;
  for (int64_t a : area) ++regionsOfArea[a];

  double total = 0.0;
  int64_t pixels = 0;
  report.terms.resize(regions);
  for (int i = 0; i < regions; ++i) {
    pixels += area[i];
    const double a = static_cast<double>(area[i]);
    const double sameArea = static_cast<double>(regionsOfArea[area[i]]) / a;
    report.terms[i] = report.squaredErrors[i] / (1.0 + std::log(a)) + sameArea * sameArea;
    total += report.terms[i];
  }
  // The pixel count times 10000 is formed in double precision: as an int it would overflow past 214748 pixels.
  report.value = total * std::sqrt(static_cast<double>(regions)) / (static_cast<double>(pixels) * 10000.0);
  return report;
}

korvane::RegionQualityReport korvane::EvaluateRegionQuality(const ImageGris& original,
                                                            const ImageGris& segmentation) {
  RefuseEmpty(segmentation.GetLargeur(), segmentation.GetHauteur());
  int regions = 0;
  const std::vector<int> labels = ConnectedRegionLabels(segmentation, regions);
  return EvaluateRegionQuality(original, labels, segmentation.GetLargeur(), segmentation.GetHauteur());
}

double ImageGris::CritereQualiteRegions(const ImageGris& segmentation) const {
  const int width = segmentation.GetLargeur();
  const int height = segmentation.GetHauteur();
  RefuseEmpty(width, height);

  // EtiqueterRegions with its files and trace; the final labels it leaves in the target come back in memory.
  ImageCouleur labelImage(width, height);
  const korvane::RegionLabels map = korvane::EtiqueterRegionsEtCarte(segmentation, labelImage);
  const korvane::RegionQualityReport report = korvane::EvaluateRegionQuality(*this, map.labels, width, height);
  korvane::UseConsoleDigits();
  std::cout << "Nombre de classes : " << static_cast<double>(report.regions) << std::endl;
  return report.value;
}
