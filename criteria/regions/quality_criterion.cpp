// Region-count quality criterion: the grey-level spread inside each connected region, plus a penalty for many
// regions and for many regions of the same size. Lower is better.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <vector>

#include <korvane/base/console.h>
#include <korvane/criteria/regions/labelling.h>
#include <korvane/criteria/regions/region_errors.h>
#include <korvane/criteria/regions/region_labels.h>
#include <korvane/criteria/regions/region_quality.h>
#include <korvane/image/image_couleur.h>
#include <korvane/image/image_gris.h>

namespace {

void RefuseEmpty(int width, int height) {
  // Without a pixel the criterion would be 0 / 0, returned as if it were a score.
  if (width <= 0 || height <= 0) korvane::RefuserRegions("CritereQualiteRegions: segmentation vide...\n");
}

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

// The grey levels of `image` over width x height as GetPixel reads them (0 outside its rows), row after row.
std::vector<int> NiveauxEnLignes(const ImageGris& image, int width, int height) {
  std::vector<int> rows(static_cast<size_t>(width) * height, 0);
  const int usedWidth = std::min(width, image.LargeurUtile());
  for (int y = 0; y < std::min(height, image.HauteurUtile()); ++y) {
    std::copy_n(image.Ligne(y), usedWidth, rows.begin() + static_cast<std::ptrdiff_t>(y) * width);
  }
  return rows;
}

}  // namespace

korvane::RegionQualityReport korvane::EvaluateRegionQuality(const ImageGris& original, const std::vector<int>& labels,
                                                            int width, int height) {
  RegionQualityReport report;
  // The labels and the grey levels in column order (x outer, y inner): the order of the whole-image scan in which
  // every sum below is accumulated.
  const std::vector<int> columnLabels = EnColonnes(labels, width, height);
  const std::vector<int> grey = EnColonnes(NiveauxEnLignes(original, width, height), width, height);
  // The labels are 0..R-1: their areas and R come from one pass over the map.
  std::vector<int64_t>& area = report.areas;
  for (const int l : columnLabels) {
    const size_t label = static_cast<size_t>(l);
    if (label >= area.size()) area.resize(label + 1, 0);
    ++area[label];
  }
  const int regions = static_cast<int>(area.size());
  report.regions = regions;

  // Sums per region in single precision, in the order of a whole-image scan (x outer, y inner), as a scan per
  // region would add them.
  std::vector<float> sum(regions, 0.0f);
  for (size_t p = 0; p < columnLabels.size(); ++p) sum[columnLabels[p]] += static_cast<float>(grey[p]);
  std::vector<float> mean(regions);
  for (int i = 0; i < regions; ++i) mean[i] = sum[i] / static_cast<float>(area[i]);

  // Squared deviations from the (single-precision) region mean, summed in double precision in scan order.
  report.squaredErrors.assign(regions, 0.0);
  for (size_t p = 0; p < columnLabels.size(); ++p) {
    const int label = columnLabels[p];
    const double deviation = static_cast<double>(grey[p]) - static_cast<double>(mean[label]);
    report.squaredErrors[label] += deviation * deviation;
  }

  // Number of regions of each area (an area is at most the pixel count).
  std::vector<int> regionsOfArea(columnLabels.size() + 1, 0);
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

korvane::RegionQualityReport korvane::EvaluateRegionQuality(const ImageGris& original, const ImageGris& segmentation) {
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
