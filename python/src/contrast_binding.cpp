// korvane.contrast and the data of korvane.contrast_report: the contrast criterion on numpy arrays.
#include "binding_support.h"
#include "bindings.h"
#include <korvane/criteria/contrast/contrast.h>

namespace korvane::python {
namespace {

struct ContrastInputs {
  ByteRows grey;
  LabelRows labels;
  int window = 0;
};

// The segmentation is evaluated over the top-left part of the image, as the tool does; the core call refuses a
// segmentation larger than the image. The labels are read in place in their own integer type.
ContrastInputs ReadInputs(py::handle image, py::handle labels, py::handle window) {
  return ContrastInputs{ReadByteRows(image, "image"), ReadLabelRows(labels, "labels", true),
                        SaturatedInt(window, "window")};
}

// The evaluation with the GIL released: one core call, korvane::ContrastDetails, on the labels in their own type.
// Labels of 8 bits, or of any type whose values make at most 256 regions, take an 8-bit working map (the tool's own
// computation); the value is the same for every label type.
ContrastReport Evaluate(const ContrastInputs& in, const ContrastOptions& options) {
  return Released([&] {
    return in.labels.Visit([&](const auto* labels) {
      return ContrastDetails(ViewOf(in.grey), ViewOfLabels(in.labels, labels), in.window, options);
    });
  });
}

double Contrast(py::handle image, py::handle labels, py::handle window, py::handle threads) {
  const ContrastInputs in = ReadInputs(image, labels, window);
  const int threadCount = ThreadCountArgument(threads);
  return Released([&] {
    return in.labels.Visit([&](const auto* rows) {
      return korvane::Contrast(ViewOf(in.grey), ViewOfLabels(in.labels, rows), in.window, threadCount);
    });
  });
}

// (value, (label, pixels, boundary, max_grey, internal, external, score) column arrays, internal map, external
// map, padded label map), the maps None unless asked for.
py::tuple ContrastReportData(py::handle image, py::handle labels, py::handle window, bool maps, bool labelMap,
                             py::handle threads) {
  const ContrastInputs in = ReadInputs(image, labels, window);
  ContrastOptions options;
  options.threads = ThreadCountArgument(threads);
  options.regions = true;
  options.maps = maps;
  options.labelMap = labelMap;
  ContrastReport report = Evaluate(in, options);
  const size_t K = report.regions.size();
  std::vector<int64_t> label(K), pixels(K), boundary(K);
  std::vector<int32_t> maxGrey(K);
  std::vector<double> internal(K), external(K), score(K);
  for (size_t j = 0; j < K; ++j) {
    const ContrastRegion& r = report.regions[j];
    label[j] = r.label;
    pixels[j] = r.pixels;
    boundary[j] = r.boundary;
    maxGrey[j] = r.maxGrey;
    internal[j] = r.internal;
    external[j] = r.external;
    score[j] = r.score;
  }
  const auto n = static_cast<py::ssize_t>(K);
  py::tuple columns =
      py::make_tuple(ToArray(std::move(label), {n}), ToArray(std::move(pixels), {n}), ToArray(std::move(boundary), {n}),
                     ToArray(std::move(maxGrey), {n}), ToArray(std::move(internal), {n}),
                     ToArray(std::move(external), {n}), ToArray(std::move(score), {n}));
  const py::ssize_t H = in.labels.height;
  const py::ssize_t W = in.labels.width;
  py::object internalMap = py::none(), externalMap = py::none(), padded = py::none();
  if (maps) {
    internalMap = ToArray(std::move(report.internalMap), {H, W});
    externalMap = ToArray(std::move(report.externalMap), {H, W});
  }
  if (labelMap) padded = ToArray(std::move(report.paddedLabels), {report.paddedHeight, report.paddedWidth});
  return py::make_tuple(report.value, columns, internalMap, externalMap, padded);
}

}  // namespace

void BindContrast(py::module_& m) {
  m.def("contrast", &Contrast, py::arg("image"), py::arg("labels"), py::arg("window"), py::kw_only(),
        py::arg("threads") = 0,
        R"doc(Korvane contrast criterion of a segmentation (C++: korvane::Contrast), the value that the
command-line tool prints.

image: 2-D uint8 grey levels. labels: 2-D integer region labels of any integer dtype and strides, at most the
image's size (the top-left part of the image is used). window: the side w of the square analysis window.
Per region j: CI_j = sum of the largest |g(q) - g(p)| over the window cells q of p's region, divided by V_j - 1
(V_j the region's largest grey level), over its A_j pixels, / A_j; CE_j = the same towards other regions over its
B_j boundary pixels, / B_j; C_j = 1 - CI_j / CE_j when 0 < CI_j < CE_j, CE_j when CI_j = 0, else 0. Returns
sum(A_j C_j) / (W H), regions summed by decreasing pixel count (ties to the lower label): the tool's value to
the last bit. The labels are read in place in their own integer type (no wider copy); the renumbered map takes 1, 2
or 4 bytes a pixel as the region count needs, so labels of at most 256 values take the tool's 8-bit computation.
threads (keyword): worker threads of the evaluation, 0 for the library's default (that of the tool); the value is
the same to the last bit for every count (1 suits a process per core). Writes no file, prints nothing. Raises
ValueError (empty segmentation, window below 1, labels larger than the image, threads below 0), TypeError (wrong
array types, a masked array, a threads or window that is not an int), MemoryError (a window or image too large to
hold).)doc");
  m.def("_contrast_report_data", &ContrastReportData, py::arg("image"), py::arg("labels"), py::arg("window"),
        py::arg("maps"), py::arg("label_map"), py::arg("threads"),
        "Raw data of korvane.contrast_report (C++: korvane::ContrastDetails).");
}

}  // namespace korvane::python
