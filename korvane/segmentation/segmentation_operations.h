// The segmentation tools for programs: views and row-major tables in, results out. Each is a core call
// (base/core_call.h): refusals throw korvane::Failure, nothing is printed, no file is read or written.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <korvane/base/image_view.h>
#include <korvane/segmentation/image_series.h>

namespace korvane {

// Histogram centroid multi-thresholding with grouping radius `radius` (0: automatic): every pixel takes the mode
// of its grey-level interval; row-major, the size of `image`.
std::vector<uint8_t> MultiThreshold(GreyView image, int radius);

// The five run-length attributes of the whole image in `direction` (0, 45, 90, 135), runs up to `maxLength`:
// short-run emphasis, long-run emphasis, grey-level non-uniformity, run-length non-uniformity, run percentage.
std::array<double, 5> RunLengthFeatures(GreyView image, int direction, int maxLength);

// The radial autocorrelation profile of the size x size window with top-left pixel (row, column): size + 2
// values (profile[0] = 1, the profile, then 6 / profile[1]).
std::vector<double> AutocorrelationProfile(GreyView image, int row, int column, int size);

struct SeriesSegmentationReport {
  std::vector<int> labels;        // the class of every pixel, 1..K, row-major
  std::vector<uint8_t> classMap;  // the class map's grey levels (SeriesClassLevel)
};

// The segmentation of a series of registered images into at most K classes (the original's Segmenter_Serie on
// images held in memory, without its files and messages): at least one image, all of one size and at least w a
// side, K in 2..19, w odd and at least 1, b and c above 0, at least one feature (the co-occurrence with w of 3 or
// more). threads: the worker threads of the window features, 0 for
// the library's default; every count gives the same classes.
SeriesSegmentationReport SegmentImageSeries(const std::vector<GreyView>& images, int K, int w, double b, double c,
                                            const SeriesOptions& options, int threads = 0);

// Probabilistic relaxation of the W x H labelling `labels` (classes 1..K, row-major) over `iterations` sweeps;
// features: row-major (W * H) x featureCount, pixel (x, y) on row y * W + x; dims[c - 1]: the components class c
// is modelled on. Returns the refined labels.
std::vector<int> RelaxLabels(std::vector<int> labels, int W, int H, const double* features, int featureCount,
                             const std::vector<int>& dims, int iterations);

// The class separability criterion S / H of N labelled feature vectors (row-major N x dim), K class descriptors
// (row-major K x dim) and per-item texture marks.
double ClassSeparability(const std::vector<int>& labels, int K, const double* descriptors, const double* features,
                         int dim, const std::vector<int>& textured);

// The adaptive nearest-neighbour class (1..K) of each of the `queryCount` queries (row-major x dim) against the
// `itemCount` items (row-major x dim) of classes itemClasses, k class-mates setting each item's scale.
std::vector<int> ClassifyByNeighbours(const double* items, int itemCount, int dim, const std::vector<int>& itemClasses,
                                      const double* queries, int queryCount, int K, int k);

}  // namespace korvane
