// Region-count quality criterion: the grey-level spread inside each connected region, plus a penalty for many
// regions and for many regions of the same size. Lower is better.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include <korvane/criteria/regions/labelling.h>
#include <korvane/criteria/regions/region_errors.h>
#include <korvane/criteria/regions/region_labels.h>
#include <korvane/criteria/regions/region_quality.h>
#include <korvane/image/image_gris.h>

namespace {

void RefuseEmpty(int width, int height) {
  // Without a pixel the criterion would be 0 / 0, returned as if it were a score.
  if (width <= 0 || height <= 0) korvane::RefuserRegions("CritereQualiteRegions: segmentation vide...\n");
}

// The grey levels of `image` over width x height as GetPixel reads them (0 outside its rows), row after row.
std::vector<unsigned char> NiveauxEnLignes(const ImageGris& image, int width, int height) {
  std::vector<unsigned char> rows(static_cast<size_t>(width) * height, 0);
  const int usedWidth = std::min(width, image.LargeurUtile());
  for (int y = 0; y < std::min(height, image.HauteurUtile()); ++y) {
    std::copy_n(image.Ligne(y), usedWidth, rows.begin() + static_cast<std::ptrdiff_t>(y) * width);
  }
  return rows;
}

// Calls f(label, grey) for every pixel of the row-major maps in column order (x outer, y inner), the order of the
// whole-image scan in which the criterion adds a region's pixels. The maps are turned a strip of columns at a
// time into small column-major buffers that stay in the cache.
template <typename F>
void ParcourirEnColonnes(const std::vector<int>& labels, const std::vector<unsigned char>& grey, int width, int height,
                         F f) {
  constexpr int kBande = 16;
  const size_t h = static_cast<size_t>(height);
  std::vector<int> bandeLabels(kBande * h);
  std::vector<unsigned char> bandeGris(kBande * h);
  for (int x0 = 0; x0 < width; x0 += kBande) {
    const int n = std::min(kBande, width - x0);
    for (size_t y = 0; y < h; ++y) {
      const size_t row = y * static_cast<size_t>(width) + static_cast<size_t>(x0);
      for (int c = 0; c < n; ++c) {
        bandeLabels[c * h + y] = labels[row + c];
        bandeGris[c * h + y] = grey[row + c];
      }
    }
    for (size_t p = 0; p < static_cast<size_t>(n) * h; ++p) f(bandeLabels[p], bandeGris[p]);
  }
}

std::pair<int, int> Extremes(const std::vector<int>& labels) {
  const auto [low, high] = std::minmax_element(labels.begin(), labels.end());
  return {*low, *high};
}

// A sum of grey levels (0..255) of at most this many pixels never leaves the integers that a float holds exactly
// (2^24 / 255), so its single-precision value is the same whatever the order of the additions.
constexpr int64_t kAireSommeExacte = 16777216 / 255;

// Single-precision sum of the grey levels of every region, equal to the sum in column order. Regions small enough
// are summed exactly in integers in row order; only when a larger region exists are the sums redone in column
// order, the only order that gives their rounding.
std::vector<float> SommesRegions(const std::vector<int>& labels, const std::vector<unsigned char>& grey, int width,
                                 int height, const std::vector<int64_t>& area) {
  std::vector<int64_t> exact(area.size(), 0);
  for (size_t p = 0; p < labels.size(); ++p) exact[labels[p]] += grey[p];
  std::vector<float> sum(area.size(), 0.0f);
  bool large = false;
  for (size_t i = 0; i < area.size(); ++i) {
    sum[i] = static_cast<float>(exact[i]);
    large = large || area[i] > kAireSommeExacte;
  }
  if (large) {
    std::fill(sum.begin(), sum.end(), 0.0f);
    ParcourirEnColonnes(labels, grey, width, height,
                        [&sum](int label, unsigned char g) { sum[label] += static_cast<float>(g); });
  }
  return sum;
}

}  // namespace

korvane::RegionQualityReport korvane::EvaluateRegionQuality(const ImageGris& original, const std::vector<int>& labels,
                                                            int width, int height) {
  RegionQualityReport report;
  const std::vector<unsigned char> grey = NiveauxEnLignes(original, width, height);
  // The labels are 0..R-1: their areas and R come from the map.
  const auto [smallest, largest] = labels.empty() ? std::pair<int, int>(0, -1) : Extremes(labels);
  if (smallest < 0) korvane::RefuserRegions("EvaluateRegionQuality: etiquette negative...\n");
  std::vector<int64_t>& area = report.areas;
  area.assign(static_cast<size_t>(largest + 1), 0);
  for (const int l : labels) ++area[l];
  const int regions = static_cast<int>(area.size());
  report.regions = regions;

  // Sums per region in single precision, as a whole-image scan (x outer, y inner) adds them, and the
  // single-precision means.
  const std::vector<float> sum = SommesRegions(labels, grey, width, height, area);
  // The mean of a region next to its squared error: the scan below reads both for each pixel.
  struct Ecart {
    double squares;
    float mean;
  };
  std::vector<Ecart> ecarts(regions);
  for (int i = 0; i < regions; ++i) ecarts[i] = {0.0, sum[i] / static_cast<float>(area[i])};

  // Squared deviations from the (single-precision) region mean, summed in double precision in scan order.
  ParcourirEnColonnes(labels, grey, width, height, [&ecarts](int label, unsigned char g) {
    Ecart& e = ecarts[label];
    const double deviation = static_cast<double>(g) - static_cast<double>(e.mean);
    e.squares += deviation * deviation;
  });
  report.squaredErrors.resize(regions);
  for (int i = 0; i < regions; ++i) report.squaredErrors[i] = ecarts[i].squares;

  // Number of regions of each area (an area is at most the pixel count).
  std::vector<int> regionsOfArea(labels.size() + 1, 0);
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

void korvane::RefuseEmptySegmentation(int width, int height) { RefuseEmpty(width, height); }
