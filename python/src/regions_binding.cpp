// Region criteria and label tools on numpy arrays: connected-region labelling, the region-count quality
// criterion, label-map overlap and pairing, the internal contrast of a region and the map of region means.
#include <memory>
#include <string>

#include "binding_support.h"
#include "bindings.h"
#include <korvane/criteria/regions/region_operations.h>

namespace korvane::python {
namespace {

// Largest label a 24-bit label map holds.
constexpr int64_t kLargestColourLabel = 16777215;

// The core labels the uint8 marks with the GIL released; its int32 vector, row-major H * W,
// becomes the (H, W) result without a copy.
py::array_t<int32_t> LabelRegions(py::handle segmentation, py::handle threads) {
  const ByteRows image = ReadByteRows(segmentation, "segmentation");
  const int threadCount = ThreadCountArgument(threads);
  std::vector<int32_t> labels = Released([&] { return ConnectedRegions(ViewOf(image), threadCount); });
  return ToArray(std::move(labels), {image.height, image.width});
}

// The segmentation is read in place in its own integer type, with the whole uint64 range allowed;
// the report's three vectors are handed over as arrays of report.regions values each, so they must
// hold exactly that many.
py::tuple RegionQuality(py::handle image, py::handle segmentation, py::handle threads) {
  const ByteRows original = ReadByteRows(image, "image");
  const LabelRows regions = ReadLabelRows(segmentation, "segmentation", true);
  const int threadCount = ThreadCountArgument(threads);
  RegionQualityReport report = Released([&] {
    return regions.Visit([&](const auto* rows) {
      return korvane::RegionQuality(ViewOf(original), ViewOfLabels(regions, rows), threadCount);
    });
  });
  const auto R = static_cast<py::ssize_t>(report.regions);
  return py::make_tuple(report.value, report.regions, ToArray(std::move(report.areas), {R}),
                        ToArray(std::move(report.squaredErrors), {R}), ToArray(std::move(report.terms), {R}));
}

// No shape check here: the two maps may differ in size, the core reads other as 0 outside its own
// extent.
double Overlap(py::handle labels, py::handle other) {
  const ByteRows first = ReadByteRows(labels, "labels");
  const ByteRows second = ReadByteRows(other, "other");
  return Released([&] { return LabelOverlap(ViewOf(first), ViewOf(second)); });
}

// The labels as row-major int64 values; they must lie in 0..16777215 (the labels a 24-bit label map holds).
std::vector<int64_t> MapLabels(const LabelRows& rows, const char* name) {
  // ForEach reads each element once in row order as int64 and writes it at y * width + x, giving a
  // dense row-major copy; a value such as -1 or 16777216 raises ValueError mid-scan and the
  // partial vector is dropped.
  std::vector<int64_t> values(static_cast<size_t>(rows.width) * static_cast<size_t>(rows.height));
  rows.ForEach([&](int x, int y, int64_t v) {
    if (v < 0 || v > kLargestColourLabel) throw py::value_error(std::string(name) + ": labels must lie in 0..16777215");
    values[static_cast<size_t>(y) * static_cast<size_t>(rows.width) + static_cast<size_t>(x)] = v;
  });
  return values;
}

py::array_t<int32_t> PairLabels(py::handle reference, py::handle labels) {
  // Read without the whole uint64 range: uint64 values beyond int64 fail in ReadLabelRows, other
  // out-of-range labels in MapLabels.
  const LabelRows refRows = ReadLabelRows(reference, "reference");
  const LabelRows secondRows = ReadLabelRows(labels, "labels");
  if (refRows.width != secondRows.width || refRows.height != secondRows.height)
    throw py::value_error("labels: the two maps must have the same shape");
  const std::vector<int64_t> refLabels = MapLabels(refRows, "reference");
  const std::vector<int64_t> secondLabels = MapLabels(secondRows, "labels");
  // The copies are dense, so a row's stride is its width in elements whatever the strides of the
  // input arrays.
  const ImageView<int64_t> ref{refLabels.data(), refRows.width, refRows.height, refRows.width};
  const ImageView<int64_t> second{secondLabels.data(), secondRows.width, secondRows.height, secondRows.width};
  std::vector<int32_t> out = Released([&] { return PairedLabels(ref, second); });
  return ToArray(std::move(out), {refRows.height, refRows.width});
}

// Image and label map must share one shape; label and window are only saturated here, any range
// check is the core's.
double InternalContrast(py::handle labels, py::handle image, py::handle label, py::handle window) {
  const ByteRows labelImage = ReadByteRows(labels, "labels");
  const ByteRows original = ReadByteRows(image, "image");
  if (original.width != labelImage.width || original.height != labelImage.height) {
    throw py::value_error("image: an array of the shape of labels is expected (labels (" +
                          std::to_string(labelImage.height) + ", " + std::to_string(labelImage.width) + "), image (" +
                          std::to_string(original.height) + ", " + std::to_string(original.width) + "))");
  }
  const int value = SaturatedInt(label, "label");
  const int w = SaturatedInt(window, "window");
  return Released([&] { return RegionInternalContrast(ViewOf(labelImage), ViewOf(original), value, w); });
}

// No shape check: the result takes the label map's shape, and the core reads the image as 0
// outside its own size.
py::array_t<uint8_t> RegionMeans(py::handle labels, py::handle image) {
  const ByteRows labelImage = ReadByteRows(labels, "labels");
  const ByteRows original = ReadByteRows(image, "image");
  std::vector<uint8_t> means = Released([&] { return RegionMeans(ViewOf(labelImage), ViewOf(original)); });
  return ToArray(std::move(means), {labelImage.height, labelImage.width});
}

}  // namespace

// label_regions defaults threads to 0; _region_quality takes every argument explicitly.
void BindRegions(py::module_& m) {
  m.def("label_regions", &LabelRegions, py::arg("segmentation"), py::arg("threads") = 0,
        R"doc(Connected regions of a segmentation (C++: korvane::ConnectedRegions).

segmentation: 2-D uint8, grey levels as region marks. Two pixels share a region when they have the same level
and are joined by a chain of 8-adjacent pixels of that level. Returns int32 labels 0..R-1 of the same shape, in the
order a row-by-row scan meets the regions. threads: worker threads, 0 for the library's default; every count gives
the same labels. Writes no file.)doc");
  m.def("_region_quality", &RegionQuality, py::arg("image"), py::arg("segmentation"), py::arg("threads"),
        "Raw data of korvane.region_quality (C++: korvane::RegionQuality).");
  m.def("overlap", &Overlap, py::arg("labels"), py::arg("other"),
        R"doc(Label-overlap criterion (C++: korvane::LabelOverlap).

labels, other: 2-D uint8 label maps (other reads 0 outside its own size). Both are renumbered by frequency (on
copies: the arrays are not changed); returns 1 - (P - S) / P, P the pixel count of labels and S the sum over its
labels of the largest overlap with one label of other. 1 for identical maps. ValueError for an empty labels map.)doc");
  m.def("pair_labels", &PairLabels, py::arg("reference"), py::arg("labels"),
        R"doc(Pairs the labels of a map with those of a reference map (C++: korvane::PairedLabels).

reference, labels: 2-D integer label maps of the same shape, labels in 0..16777215. Greedy one-to-one pairing by
largest overlap (the first in scan order on ties); returns int32 (H, W): at every pixel the reference label paired
with the label there (0 for a label left without partner).)doc");
  m.def("internal_contrast", &InternalContrast, py::arg("labels"), py::arg("image"), py::arg("label"),
        py::arg("window"),
        R"doc(Internal contrast of one region (C++: korvane::RegionInternalContrast).

labels: 2-D uint8 label image; image: 2-D uint8 grey levels; label: the region's level; window: w, h = w // 2.
Mean over the region's pixels p of max |g(p) - g(n)| / M over the pixels n of the region in the columns x-h..x+h and
rows y-h..y+h-1, M the region's largest grey level (0 when M is 0). 0.0 for a label without pixels.)doc");
  m.def("region_means", &RegionMeans, py::arg("labels"), py::arg("image"),
        R"doc(Map of region means (C++: korvane::RegionMeans).

labels: 2-D uint8 label image; image: 2-D uint8 grey levels (0 outside its size). Returns uint8 of labels' shape:
the pixels of labels 221..255 take the truncated mean grey level of their label, all others 0. Writes no file.)doc");
}

}  // namespace korvane::python
