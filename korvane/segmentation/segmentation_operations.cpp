/*
 * Public entry points of the segmentation routines. Each one opens a CoreCall named after itself
 * and reshapes its inputs into the forms the internal routines read: images are copied into
 * ImageGris, row-major tables become row pointers, and vectors become 1-based copies. It then
 * calls the routine and converts the output back into standard containers. SegmentImageSeries also
 * sets the thread count for the rest of its call.
 */
#include <algorithm>
#include <memory>

#include <korvane/base/core_call.h>
#include <korvane/base/thread_count.h>
#include <korvane/image/image_views.h>
#include <korvane/numeric/owned_arrays.h>
#include <korvane/segmentation/multi_thresholding.h>
#include <korvane/segmentation/neighbour_classification.h>
#include <korvane/segmentation/relaxation.h>
#include <korvane/segmentation/segmentation_operations.h>
#include <korvane/segmentation/separability.h>
#include <korvane/segmentation/series_steps.h>
#include <korvane/segmentation/texture_features.h>

namespace korvane {
namespace {

// Pointers to the rows of a row-major table of `rows` x `columns` values.
std::vector<const double*> RowsOf(const double* table, int rows, int columns) {
  // A negative row count yields an empty table instead of a huge allocation.
  std::vector<const double*> pointers(static_cast<size_t>(std::max(rows, 0)));
  for (int i = 0; i < rows; ++i) pointers[i] = table + static_cast<size_t>(i) * static_cast<size_t>(columns);
  return pointers;
}

// A 1-based copy of `values` (entry 0 unused), as the routines written on index-bounded arrays read them.
std::vector<int> OneBased(const std::vector<int>& values) {
  // Example: {3, 1, 2} becomes {0, 3, 1, 2}.
  std::vector<int> bounded(values.size() + 1, 0);
  std::copy(values.begin(), values.end(), bounded.begin() + 1);
  return bounded;
}

std::vector<ElementVoisinage> Elements(const double* rows, int count, int dim) {
  std::vector<ElementVoisinage> elements;
  elements.reserve(static_cast<size_t>(std::max(count, 0)));
  // The leading field is set to 0.0, since the classification carries it but never reads it.
  for (const double* row : RowsOf(rows, count, dim)) elements.push_back(ElementVoisinage{0.0, row});
  return elements;
}

}  // namespace

std::vector<uint8_t> MultiThreshold(GreyView image, int radius) {
  const CoreCall call("MultiThreshold");
  const auto grey = CopyToImage(image);
  // The routine is given the copy, so the caller's view is left as it was, and the copy's pixels
  // after the call are returned.
  MultiThresholdImage(*grey, radius);
  return PixelsOf(*grey);
}

std::array<double, 5> RunLengthFeatures(GreyView image, int direction, int maxLength) {
  const CoreCall call("RunLengthFeatures");
  const auto grey = CopyToImage(image);
  // A maxLength below 1 passes through unchanged, and the run matrix then gets a single column.
  if (maxLength >= 1) {
    // No run is longer than the image's larger side: the columns beyond it stay 0 and change no attribute.
    maxLength = std::min(maxLength, std::max({image.width, image.height, 1}));
  }
  // Plages_Image writes out[1..5], so entry 0 is dropped from the returned array.
  double out[6] = {};
  // The run matrix has one row per grey level (1..256) and one column per run length.
  MatriceDouble runs(1, 256, 1, std::max(maxLength, 1));
  Plages_Image(*grey, maxLength, direction, runs.get(), out);
  return {out[1], out[2], out[3], out[4], out[5]};
}

std::vector<double> AutocorrelationProfile(GreyView image, int row, int column, int size) {
  const CoreCall call("AutocorrelationProfile");
  // The profile has size + 2 zero-filled entries and is returned whole.
  std::vector<double> profile(static_cast<size_t>(std::max(size, 0)) + 2, 0.0);
  Autocorrelation_Fenetre(*CopyToImage(image), row, column, size, profile.data());
  return profile;
}

SeriesSegmentationReport SegmentImageSeries(const std::vector<GreyView>& images, int K, int w, double b, double c,
                                            const SeriesOptions& options, int threads) {
  const CoreCall call("SegmentImageSeries");
  const ScopedThreadCount count(threads);
  std::vector<std::unique_ptr<ImageGris>> table;
  table.reserve(images.size());
  for (const GreyView& image : images) table.push_back(CopyToImage(image));
  SeriesSegmentationReport report;
  const auto on = [](bool feature) { return feature ? 1 : 0; };
  const OptionsSerie switches{0,
                              on(options.mean),
                              on(options.deviation),
                              on(options.runLengths),
                              on(options.cooccurrence),
                              on(options.radialProfile),
                              on(options.greyLevel),
                              on(options.multiThreshold),
                              options.multiThresholdRadius};
  report.labels = SegmentSeries(std::move(table), K, w, b, c, switches);
  report.classMap.resize(report.labels.size());
  for (size_t i = 0; i < report.labels.size(); ++i)
    report.classMap[i] = static_cast<uint8_t>(SeriesClassLevel(report.labels[i], K));
  return report;
}

std::vector<int> RelaxLabels(std::vector<int> labels, int W, int H, const double* features, int featureCount,
                             const std::vector<int>& dims, int iterations) {
  const CoreCall call("RelaxLabels");
  // Each pixel gets one row of featureCount values. featureCount is also passed as Dmax, so a
  // class dimension above it is refused.
  const std::vector<const double*> rows = RowsOf(features, W * H, featureCount);
  const std::vector<int> bounded = OneBased(dims);
  // The class count is dims.size(): dims gives one feature dimension per class.
  RelaxProbabilities(labels.data(), H, W, static_cast<int>(dims.size()), rows.data(), featureCount, bounded.data(),
                     iterations);
  return labels;
}

double ClassSeparability(const std::vector<int>& labels, int K, const double* descriptors, const double* features,
                         int dim, const std::vector<int>& textured) {
  const CoreCall call("ClassSeparability");
  const int N = static_cast<int>(labels.size());
  // The descriptor rows are 1-based, with entry 0 null. Class k reads descriptors from offset (k -
  // 1) x dim.
  std::vector<const double*> descriptorRows(static_cast<size_t>(std::max(K, 0)) + 1, nullptr);
  for (int k = 1; k <= K; ++k) descriptorRows[k] = descriptors + static_cast<size_t>(k - 1) * dim;
  const std::vector<const double*> featureRows = RowsOf(features, N, dim);
  double result = 0.0;
  Critere_Separabilite(dim, N, labels.data(), K, descriptorRows.data(), featureRows.data(), &result, textured.data());
  return result;
}

std::vector<int> ClassifyByNeighbours(const double* items, int itemCount, int dim, const std::vector<int>& itemClasses,
                                      const double* queries, int queryCount, int K, int k) {
  const CoreCall call("ClassifyByNeighbours");
  // The items and the queries are separate element arrays, so the address test in
  // Classement_Voisinage never matches. A query equal to an item is still compared with it.
  const std::vector<ElementVoisinage> itemElements = Elements(items, itemCount, dim);
  // Entry 0 is only a placeholder, so the queries occupy 1..Q as Classement_Voisinage reads them.
  // Its null vector is never read.
  std::vector<ElementVoisinage> queryElements(1, ElementVoisinage{0.0, nullptr});  // entries 1..Q
  for (const ElementVoisinage& q : Elements(queries, queryCount, dim)) queryElements.push_back(q);
  // After the shift, the class of item j is read at index j + 1.
  const std::vector<int> bounded = OneBased(itemClasses);
  // result holds entries 0..Q. Entry 0 is erased below, leaving one class per query in query
  // order.
  std::vector<int> result(static_cast<size_t>(std::max(queryCount, 0)) + 1, 0);
  Classement_Voisinage(K, k, itemElements.data(), dim, itemCount, bounded.data(), queryElements.data(), queryCount,
                       result.data());
  result.erase(result.begin());
  return result;
}

}  // namespace korvane
