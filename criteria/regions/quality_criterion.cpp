// Region-count quality criterion: the grey-level spread inside each connected region, plus a penalty for many
// regions and for many regions of the same size. Lower is better.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <vector>

#include "base/console.h"
#include "criteria/regions/region_errors.h"
#include "criteria/regions/region_labels.h"
#include "image/image_couleur.h"
#include "image/image_gris.h"

namespace {

// A row-major width x height map in column-major order, tile by tile so that both sides are read and written in
// runs that stay in the cache.
std::vector<int> EnColonnes(const std::vector<int>& rows, int width, int height) {
  constexpr int kTuile = 64;
  std::vector<int> columns(rows.size());
  for (int y0 = 0; y0 < height; y0 += kTuile) {
    for (int x0 = 0; x0 < width; x0 += kTuile) {
      for (int x = x0; x < std::min(x0 + kTuile, width); ++x) {
        for (int y = y0; y < std::min(y0 + kTuile, height); ++y) {
          columns[static_cast<size_t>(x) * height + y] = rows[static_cast<size_t>(y) * width + x];
        }
      }
    }
  }
  return columns;
}

}  // namespace

double ImageGris::CritereQualiteRegions(const ImageGris& segmentation) const {
  const int width = segmentation.GetLargeur();
  const int height = segmentation.GetHauteur();
  // Without a pixel the criterion would be 0 / 0, returned as if it were a score.
  if (width <= 0 || height <= 0) korvane::RefuserRegions("CritereQualiteRegions: segmentation vide...\n");

  ImageCouleur target(width, height);
  const korvane::RegionLabels map = korvane::EtiqueterRegionsEtCarte(segmentation, target);
  // The label map and the grey levels (as GetPixel reads them) in column order, x outer and y inner: the order
  // in which the sums below are accumulated.
  const std::vector<int> labels = EnColonnes(map.labels, width, height);
  std::vector<int> rows(map.labels.size(), 0);
  const int usedWidth = std::min(width, LargeurUtile());
  for (int y = 0; y < std::min(height, HauteurUtile()); ++y) {
    std::copy_n(Ligne(y), usedWidth, rows.begin() + static_cast<std::ptrdiff_t>(y) * width);
  }
  const std::vector<int> grey = EnColonnes(rows, width, height);

  // The labels are 0..R-1: their areas and R come from one pass over the map.
  const int regions = map.regions;
  std::vector<int64_t> area(regions, 0);
  for (int label : labels) ++area[label];
  korvane::UseConsoleDigits();
  std::cout << "Nombre de classes : " << static_cast<double>(regions) << std::endl;

  // Sums per region in single precision, in the order of a whole-image scan (x outer, y inner), as a scan per
  // region would add them.
  std::vector<float> sum(regions, 0.0f);
  for (size_t p = 0; p < labels.size(); ++p) sum[labels[p]] += static_cast<float>(grey[p]);
  std::vector<float> mean(regions);
  for (int i = 0; i < regions; ++i) mean[i] = sum[i] / static_cast<float>(area[i]);

  // Squared deviations from the (single-precision) region mean, summed in double precision in scan order.
  std::vector<double> squaredError(regions, 0.0);
  for (size_t p = 0; p < labels.size(); ++p) {
    const double deviation = static_cast<double>(grey[p]) - static_cast<double>(mean[labels[p]]);
    squaredError[labels[p]] += deviation * deviation;
  }

  // Number of regions of each area (an area is at most the pixel count).
  std::vector<int> regionsOfArea(labels.size() + 1, 0);
  for (int64_t a : area) ++regionsOfArea[a];

  double total = 0.0;
  int64_t pixels = 0;
  for (int i = 0; i < regions; ++i) {
    pixels += area[i];
    const double a = static_cast<double>(area[i]);
    const double sameArea = static_cast<double>(regionsOfArea[area[i]]) / a;
    total += squaredError[i] / (1.0 + std::log(a)) + sameArea * sameArea;
  }
  // The pixel count times 10000 is formed in double precision: as an int it would overflow past 214748 pixels.
  return total * std::sqrt(static_cast<double>(regions)) / (static_cast<double>(pixels) * 10000.0);
}
