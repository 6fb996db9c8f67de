// Segmentation operations on numpy arrays: multi-thresholding, local texture features, the image-series
// segmentation, probabilistic relaxation, the separability criterion and the adaptive nearest-neighbour
// classification.
#include <algorithm>
#include <array>
#include <climits>
#include <string>
#include <vector>

#include "binding_support.h"
#include "bindings.h"
#include <korvane/segmentation/segmentation_operations.h>

namespace korvane::python {
namespace {

// A 1-D integer array as ints; ValueError for values outside the int range.
std::vector<int> ReadInts(py::handle object, const char* name) {
  // Only 1-D integer arrays (signed or unsigned kinds) pass; float or boolean arrays raise
  // TypeError before any value is read.
  const py::array array = CheckedArray(object, name);
  if (array.ndim() != 1) throw py::value_error(std::string(name) + ": a 1-D array is expected");
  const char kind = array.dtype().kind();
  if (kind != 'i' && kind != 'u') throw py::type_error(std::string(name) + ": an integer array is expected");
  // The 1-D array is viewed as a single row so that the 2-D label reader can read it; the row's
  // width is then the element count.
  const py::array reshaped = array.attr("reshape")(1, -1);
  const LabelRows rows = ReadLabelRows(reshaped, name);
  std::vector<int> values(static_cast<size_t>(rows.width));
  // In this single-row layout the callback's first argument is the column, which is the element's
  // index in the result.
  rows.ForEach([&](int i, int, int64_t v) {
    // Each value must fit a 32-bit int, since it is narrowed to int just below; one bad element
    // fails the whole call with ValueError.
    if (v < INT32_MIN || v > INT32_MAX) throw py::value_error(std::string(name) + ": value beyond the int range");
    values[static_cast<size_t>(i)] = static_cast<int>(v);
  });
  return values;
}

// Reads the grey image and a radius saturated to int, then runs the library threshold outside the
// GIL through Released.
py::array_t<uint8_t> MultiThreshold(py::handle image, py::handle radius) {
  const ByteRows grey = ReadByteRows(image, "image");
  const int m = SaturatedInt(radius, "radius");
  std::vector<uint8_t> levels = Released([&] { return korvane::MultiThreshold(ViewOf(grey), m); });
  // The library returns one level per pixel in row-major order, so the result takes the input's
  // (height, width) shape.
  return ToArray(std::move(levels), {grey.height, grey.width});
}

// Direction and max_length are only converted to int here; their allowed values are left to the
// library to check.
py::array_t<double> RunLengthFeatures(py::handle image, py::handle direction, py::handle maxLength) {
  const ByteRows grey = ReadByteRows(image, "image");
  const int d = SaturatedInt(direction, "direction");
  const int M = SaturatedInt(maxLength, "max_length");
  const std::array<double, 5> features = Released([&] { return RunLengthFeatures(ViewOf(grey), d, M); });
  // The fixed five-element result is copied into a new 1-D float64 array of shape (5,).
  return ToArray(std::vector<double>(features.begin(), features.end()), {5});
}

py::array_t<double> AutocorrelationProfile(py::handle image, py::handle row, py::handle column, py::handle size) {
  const ByteRows grey = ReadByteRows(image, "image");
  const int r0 = SaturatedInt(row, "row");
  const int c0 = SaturatedInt(column, "column");
  const int d = SaturatedInt(size, "size");
  const int W = grey.width;
  const int H = grey.height;
  // Sizes larger than the longer image side are refused here, before the library is called.
  if (d > std::max(W, H)) throw py::value_error("size: larger than the image");
  // The window's top-left corner may lie up to one image size outside on each side; for a 100 x 80
  // image, row must be in -80..80 and column in -100..100.
  if (r0 < -H || r0 > H || c0 < -W || c0 > W) throw py::value_error("row, column: window far outside the image");
  std::vector<double> profile = Released([&] { return korvane::AutocorrelationProfile(ViewOf(grey), r0, c0, d); });
  // The profile length is whatever the library returns; the docstring gives it as size + 2.
  const auto n = static_cast<py::ssize_t>(profile.size());
  return ToArray(std::move(profile), {n});
}

// Reads every image of the list into owned byte rows, converts the scalar arguments, and runs the
// series segmentation outside the GIL. It returns two (H, W) arrays: the class map and the labels.
py::tuple SegmentSeriesBinding(py::list images, py::handle classes, py::handle window, py::handle b, py::handle c,
                               bool mean, bool deviation, bool runs, bool cooccurrence, bool radialProfile,
                               bool greyLevel, bool multiThreshold, py::handle multiThresholdRadius,
                               py::handle threads) {
  std::vector<ByteRows> table;
  // The table is filled completely before any view is taken from it, so no later push_back can
  // relocate an element that a view refers to.
  for (const py::handle image : images) table.push_back(ReadByteRows(image, "images"));
  const int K = SaturatedInt(classes, "classes");
  const int w = SaturatedInt(window, "window");
  // Python passes b and c as image_variance_percent and feature_variance_percent; both must be
  // finite doubles.
  const double eigenShare = FiniteDouble(b, "b");
  const double featureShare = FiniteDouble(c, "c");
  SeriesOptions options;
  options.mean = mean;
  options.deviation = deviation;
  options.runLengths = runs;
  options.cooccurrence = cooccurrence;
  options.radialProfile = radialProfile;
  options.greyLevel = greyLevel;
  options.multiThreshold = multiThreshold;
  options.multiThresholdRadius = SaturatedInt(multiThresholdRadius, "multi_threshold_radius");
  const int threadCount = ThreadCountArgument(threads);
  // The output shape comes from the first image; an empty list gives 0 x 0 outputs. Agreement of
  // the image sizes is not checked in this function.
  const int W = table.empty() ? 0 : table.front().width;
  const int H = table.empty() ? 0 : table.front().height;
  std::vector<GreyView> views;
  for (const ByteRows& rows : table) views.push_back(ViewOf(rows));
  SeriesSegmentationReport report =
      Released([&] { return SegmentImageSeries(views, K, w, eigenShare, featureShare, options, threadCount); });
  // Both report arrays are moved into arrays of the first image's shape.
  return py::make_tuple(ToArray(std::move(report.classMap), {H, W}), ToArray(std::move(report.labels), {H, W}));
}

// Relaxation takes 2-D labels, a per-pixel feature matrix, and one dimension per class. K is the
// length of dims, so labels must lie in 1..len(dims).
py::array_t<int> Relaxation(py::handle labels, py::handle features, py::handle dims, py::handle iterations) {
  const LabelRows rows = ReadLabelRows(labels, "labels");
  const auto values = ReadFiniteMatrix(features, "features");
  const std::vector<int> D = ReadInts(dims, "dims");
  const int it = SaturatedInt(iterations, "iterations");
  const int H = rows.height;
  const int W = rows.width;
  const int K = static_cast<int>(D.size());
  // N is computed in py::ssize_t so that H * W cannot overflow int.
  const auto N = static_cast<py::ssize_t>(H) * W;
  // One feature row per pixel is required; for 4 x 5 labels, features needs 20 rows.
  if (values.shape(0) != N) throw py::value_error("features: one row per pixel (labels.size rows) is expected");
  if (values.shape(1) > INT32_MAX) throw py::value_error("features: too many columns");
  std::vector<int> out(static_cast<size_t>(N));
  // ForEach passes column x and row y; each label is stored at y * W + x, matching the features'
  // row order.
  rows.ForEach([&](int x, int y, int64_t v) {
    if (v < 1 || v > K) throw py::value_error("labels: classes 1..len(dims) are expected");
    out[static_cast<size_t>(y) * W + x] = static_cast<int>(v);
  });
  // Dmax, the column count, is checked against INT32_MAX above before this narrowing.
  const int Dmax = static_cast<int>(values.shape(1));
  // The checked labels are moved into RelaxLabels, which returns the refined labelling.
  std::vector<int> relaxed = Released([&] { return RelaxLabels(std::move(out), W, H, values.data(), Dmax, D, it); });
  return ToArray(std::move(relaxed), {H, W});
}

// Separability checks that labels, features and textured agree in length and that descriptors
// match the features' width, then computes the criterion outside the GIL.
double Separability(py::handle labels, py::handle classes, py::handle descriptors, py::handle features,
                    py::handle textured) {
  const std::vector<int> label = ReadInts(labels, "labels");
  const int K = SaturatedInt(classes, "classes");
  const auto descriptorRows = ReadFiniteMatrix(descriptors, "descriptors");
  const auto featureRows = ReadFiniteMatrix(features, "features");
  const std::vector<int> marks = ReadInts(textured, "textured");
  const auto N = static_cast<py::ssize_t>(label.size());
  if (featureRows.shape(0) != N || static_cast<py::ssize_t>(marks.size()) != N)
    throw py::value_error("features, textured: one entry per label is expected");
  // The one-row-per-class check on descriptors applies only when K is at least 1; smaller K
  // reaches the library unchanged.
  if (K >= 1 && descriptorRows.shape(0) != K) throw py::value_error("descriptors: one row per class is expected");
  if (descriptorRows.shape(1) != featureRows.shape(1))
    throw py::value_error("descriptors: as many columns as features are expected");
  // Both the pixel count and the feature width must fit int for the library call.
  if (featureRows.shape(1) > INT32_MAX || N > INT32_MAX) throw py::value_error("features: too large");
  const int dim = static_cast<int>(featureRows.shape(1));
  return Released([&] { return ClassSeparability(label, K, descriptorRows.data(), featureRows.data(), dim, marks); });
}

// Checks that each item has one class and that queries share the items' width, then classifies
// every query outside the GIL.
py::array_t<int> NeighbourClassification(py::handle items, py::handle itemClasses, py::handle queries,
                                         py::handle classes, py::handle neighbours) {
  const auto itemRows = ReadFiniteMatrix(items, "items");
  const std::vector<int> itemClass = ReadInts(itemClasses, "item_classes");
  const auto queryRows = ReadFiniteMatrix(queries, "queries");
  const int K = SaturatedInt(classes, "classes");
  const int k = SaturatedInt(neighbours, "k");
  if (static_cast<py::ssize_t>(itemClass.size()) != itemRows.shape(0))
    throw py::value_error("item_classes: one class per item is expected");
  if (queryRows.shape(1) != itemRows.shape(1)) throw py::value_error("queries: as many columns as items are expected");
  // Item count, query count and width are narrowed to int for the library, so each must fit 32
  // bits.
  if (itemRows.shape(0) > INT32_MAX || queryRows.shape(0) > INT32_MAX || itemRows.shape(1) > INT32_MAX)
    throw py::value_error("items: too large");
  const int Q = static_cast<int>(queryRows.shape(0));
  std::vector<int> result = Released([&] {
    return ClassifyByNeighbours(itemRows.data(), static_cast<int>(itemRows.shape(0)),
                                static_cast<int>(itemRows.shape(1)), itemClass, queryRows.data(), Q, K, k);
  });
  // The result has one class per query, shape (Q,).
  return ToArray(std::move(result), {Q});
}

}  // namespace

// The py::arg names map positionally onto the C++ parameters; for example, b and c of
// SegmentSeriesBinding are exposed as image_variance_percent and feature_variance_percent.
void BindSegmentation(py::module_& m) {
  // Radius defaults to 0, so Python callers may omit it.
  m.def("multi_threshold", &MultiThreshold, py::arg("image"), py::arg("radius") = 0,
        R"doc(Histogram centroid multi-thresholding (C++: korvane::MultiThreshold).

image: 2-D uint8. radius: the grouping radius m (0: automatic, trying 3, 6 and 9). Returns a new uint8 image in which
every pixel takes the mode of its grey-level interval. The input array is not changed.)doc");
  m.def("run_length_features", &RunLengthFeatures, py::arg("image"), py::arg("direction"), py::arg("max_length"),
        R"doc(Run-length attributes of a whole image (C++: korvane::RunLengthFeatures).

image: 2-D uint8; direction: 0, 45, 90 or 135; max_length: M >= 1, the longest run counted. Returns float64 (5,):
short-run emphasis, long-run emphasis, grey-level non-uniformity, run-length non-uniformity, run percentage.)doc");
  m.def("autocorrelation_profile", &AutocorrelationProfile, py::arg("image"), py::arg("row"), py::arg("column"),
        py::arg("size"),
        R"doc(Radial autocorrelation profile of a window (C++: korvane::AutocorrelationProfile).

image: 2-D uint8 read as signed 8-bit values (0 outside); the size x size window with top-left pixel (row, column).
Returns float64 (size + 2,): profile[0] = 1, profile[1..size] the radial profile of the normalised
autocorrelation, profile[size + 1] = 6 / profile[1] (3 when profile[1] is 0).)doc");
  m.def("_segment_series", &SegmentSeriesBinding, py::arg("images"), py::arg("classes"), py::arg("window"),
        py::arg("image_variance_percent"), py::arg("feature_variance_percent"), py::arg("mean"), py::arg("deviation"),
        py::arg("runs"), py::arg("cooccurrence"), py::arg("radial_profile"), py::arg("grey_level"),
        py::arg("multi_threshold"), py::arg("multi_threshold_radius"), py::arg("threads"),
        "Raw data of korvane.segment_series (C++: korvane::SegmentImageSeries).");
  m.def("relaxation", &Relaxation, py::arg("labels"), py::arg("features"), py::arg("dims"), py::arg("iterations"),
        R"doc(Probabilistic relaxation of a labelling (C++: korvane::RelaxLabels).

labels: 2-D integer classes 1..K (H, W); features: float (H * W, Dmax), row y * W + x the feature vector of pixel
(x, y), finite; dims: K integers, class c modelled on its first dims[c - 1] components (1..Dmax); iterations:
sweeps (at least 1). Returns the refined int32 labels (H, W).)doc");
  m.def("separability", &Separability, py::arg("labels"), py::arg("classes"), py::arg("descriptors"),
        py::arg("features"), py::arg("textured"),
        R"doc(Class separability criterion (C++: korvane::ClassSeparability).

labels: 1-D classes 1..K of N pixels; classes: K; descriptors: float (K, dim), row c - 1 the descriptor of class c
(column 0 the mean grey level of a uniform class); features: float (N, dim); textured: 1-D N integers, a class is
textured when one of its pixels has 1. Returns S / H, separation over heterogeneity weighted by class sizes
(+inf when H is 0 and S > 0, 0 when both are 0).)doc");
  m.def("neighbour_classification", &NeighbourClassification, py::arg("items"), py::arg("item_classes"),
        py::arg("queries"), py::arg("classes"), py::arg("k"),
        R"doc(Adaptive nearest-neighbour classification (C++: korvane::ClassifyByNeighbours).

items: float (n, dim) training vectors; item_classes: n integers in 1..K; queries: float (Q, dim); classes: K; k: the
number of class-mates that set each item's scale. Returns int32 (Q,): the class 1..K of every query (the class with
the lowest integer score distance x variability / scale^2 + scale, the lowest class on ties).)doc");
}

}  // namespace korvane::python
