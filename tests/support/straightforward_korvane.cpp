// The straightforward evaluation of the Korvane criterion, kept as the reference of the tests and of the
// benchmark: the region decomposition of the library, one window scan per pixel of every region, and the padded
// label map built as an ImageCouleur and written with ImageCouleur::WriteBmp.
#include "support/straightforward_korvane.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <map>
#include <new>

#include <korvane/criteria/contrast/korvane_core.h>
#include <korvane/criteria/contrast/region_pixels.h>
#include <korvane/image/bmp_messages.h>
#include <korvane/image/image_couleur.h>
#include <korvane/image/image_errors.h>
#include <korvane/image/image_gris.h>

namespace korvane_test {

using namespace korvane;

namespace {

// Largest same-region and other-region contrasts in the window around p (image coordinates). Window cells
// outside the image count for neither, so the loops only visit the part of the window inside the image.
struct WindowMaxima {
  int internal = 0;
  int external = 0;
};

class WindowScanner {
 public:
  WindowScanner(const FrequencyLabels& labels, const std::vector<unsigned char>& grey, int w)
      : labels_(labels), grey_(grey), w_(w), r_((w - 1) / 2) {}

  WindowMaxima Around(const Pixel& p) const {
    const int width = labels_.width;
    const int height = labels_.height;
    // The window reaches r to the left and above, w - 1 - r to the right and below (one more for even w).
    const int64_t x0 = std::max<int64_t>(0, int64_t{p.x} - r_);
    const int64_t x1 = std::min<int64_t>(width - 1, int64_t{p.x} - r_ + w_ - 1);
    const int64_t y0 = std::max<int64_t>(0, int64_t{p.y} - r_);
    const int64_t y1 = std::min<int64_t>(height - 1, int64_t{p.y} - r_ + w_ - 1);
    const int centreGrey = Grey(p.x, p.y);
    const int centreLabel = labels_.At(p.x, p.y);
    WindowMaxima maxima;
    for (int64_t qx = x0; qx <= x1; ++qx) {
      for (int64_t qy = y0; qy <= y1; ++qy) {
        const int contrast = std::abs(Grey(static_cast<int>(qx), static_cast<int>(qy)) - centreGrey);
        int& slot =
            labels_.At(static_cast<int>(qx), static_cast<int>(qy)) == centreLabel ? maxima.internal : maxima.external;
        slot = std::max(slot, contrast);
      }
    }
    return maxima;
  }

  int Grey(int x, int y) const { return grey_[static_cast<size_t>(y) * labels_.width + x]; }

 private:
  const FrequencyLabels& labels_;
  const std::vector<unsigned char>& grey_;
  const int w_;
  const int r_;
};

// One region's row of the table: internal contrast over all its pixels (interior first, then boundary, each in
// list order), external contrast over its boundary pixels, both divided by the region's largest grey level minus
// one, and the score C_j.
StraightforwardRegion RegionRow(const RegionPixels& region, const WindowScanner& scanner) {
  int largestGrey = -1;
  for (const Pixel& p : region.pixels) largestGrey = std::max(largestGrey, scanner.Grey(p.x, p.y));

  double sumInternal = 0.0;
  double sumExternal = 0.0;
  // A region whose largest grey level is 0 or 1 adds nothing to either sum.
  if (largestGrey > 1) {
    const double scale = largestGrey - 1;
    for (const Pixel& p : region.interior) sumInternal += scanner.Around(p).internal / scale;
    for (const Pixel& p : region.boundary) {
      const WindowMaxima maxima = scanner.Around(p);
      sumExternal += maxima.external / scale;
      sumInternal += maxima.internal / scale;
    }
  }
  const int area = static_cast<int>(region.pixels.size());
  const int boundary = static_cast<int>(region.boundary.size());
  StraightforwardRegion row{0, area, boundary, largestGrey, 0.0, 0.0, 0.0};
  row.internal = area > 0 ? sumInternal / area : 1.0;
  row.external = boundary > 0 ? sumExternal / boundary : 1.0;
  if (0 < row.internal && row.internal < row.external) {
    row.score = 1 - row.internal / row.external;
  } else if (row.internal == 0) {
    row.score = row.external;
  }
  return row;
}

// Every region's row and the size-weighted mean of the scores, summed in increasing label order.
StraightforwardReport Report(const FrequencyLabels& labels, const std::vector<unsigned char>& grey, int w) {
  const WindowScanner scanner(labels, grey, w);
  RegionDecomposition decomposition(labels);
  RegionPixels region;
  StraightforwardReport report;
  double weightedSum = 0.0;
  for (int label = 0; label < labels.count; ++label) {
    decomposition.Split(label, region);
    report.regions.push_back(RegionRow(region, scanner));
    weightedSum += static_cast<int>(region.pixels.size()) * report.regions.back().score;
  }
  report.value = weightedSum / (static_cast<double>(labels.width) * labels.height);
  return report;
}

}  // namespace

void WriteLabelMap(const FrequencyLabels& labels, int w, const char* path) {
  const PaddedSize padded = PaddedSizeFor(labels.width, labels.height, w);
  const int r = (w - 1) / 2;
  ImageCouleur map(static_cast<int>(padded.width), static_cast<int>(padded.height));
  for (int x = 0; x < labels.width; ++x) {
    for (int y = 0; y < labels.height; ++y) map.SetPixel(x + r, y + r, labels.At(x, y));
  }
  map.WriteBmp(path);
}

double StraightforwardKorvane(const ImageGris& segmentation, const std::vector<unsigned char>& grey, int w,
                              const char* labelMapPath) {
  const int width = segmentation.GetLargeur();
  const int height = segmentation.GetHauteur();
  CheckKorvaneArguments(width, height, w);
  const int64_t pixelCount = int64_t{width} * height;
  if (grey.size() != static_cast<size_t>(pixelCount)) ErreurImage(kMsgHorsLimites);

  try {
    const FrequencyLabels labels = LabelByFrequency(segmentation);
    if (labelMapPath != nullptr) WriteLabelMap(labels, w, labelMapPath);

    const double value = Report(labels, grey, w).value;
    std::cout.precision(20);
    return value;
  } catch (const std::bad_alloc&) {
    FailPaddedMemory(PaddedSizeFor(width, height, w));
  }
}

StraightforwardReport StraightforwardContrast(const std::vector<int64_t>& labels,
                                              const std::vector<unsigned char>& grey, int width, int height, int w) {
  // Labels by decreasing pixel count, ties to the lower value (std::map visits the values in increasing order and
  // the sort is stable).
  std::map<int64_t, int> counts;
  for (int64_t v : labels) ++counts[v];
  std::vector<std::pair<int64_t, int>> order(counts.begin(), counts.end());
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  std::map<int64_t, int> renumbered;
  for (size_t j = 0; j < order.size(); ++j) renumbered[order[j].first] = static_cast<int>(j);
  FrequencyLabels frequency;
  frequency.width = width;
  frequency.height = height;
  frequency.count = static_cast<int>(order.size());
  for (int64_t v : labels) frequency.labels.push_back(renumbered[v]);
  for (const auto& entry : order) frequency.regionSizes.push_back(entry.second);
  StraightforwardReport report = Report(frequency, grey, w);
  for (size_t j = 0; j < order.size(); ++j) report.regions[j].label = order[j].first;
  return report;
}

}  // namespace korvane_test
