// korvane.contrast and the data of korvane.contrast_report: the contrast criterion on numpy arrays.
#include <optional>

#include "python/src/binding_support.h"
#include "python/src/bindings.h"
#include <korvane/criteria/contrast/byte_label_contrast.h>
#include <korvane/criteria/contrast/contrast_report.h>

namespace korvane::python {
namespace {

struct ContrastInputs {
  ByteRows grey;
  LabelRows labels;
  int window = 0;
};

// The number of worker threads of one evaluation: 0 for the library's default, a count otherwise. Every count gives
// the same value to the last bit; a process that runs one evaluation per core wants 1.
int ThreadCount(py::handle threads) {
  const int count = SaturatedInt(threads, "threads");
  if (count < 0) throw py::value_error("threads: 0 or more is expected (0: the library's default)");
  return count;
}

// The segmentation is evaluated over the top-left part of the image, as the tool does; a segmentation larger than
// the image is refused with the tool's message.
ContrastInputs ReadInputs(py::handle image, py::handle labels, py::handle window) {
  ContrastInputs in{ReadByteRows(image, "image"), ReadLabelRows(labels, "labels"), SaturatedInt(window, "window")};
  if (in.labels.width > in.grey.width || in.labels.height > in.grey.height)
    throw py::value_error("Probleme acces pixels hors limites");
  return in;
}

ContrastReport Evaluate(const ContrastInputs& in, const ContrastOptions& options) {
  return Released([&] {
    return EvaluateContrast(in.grey.data, in.grey.stride, in.labels.data, in.labels.stride, in.labels.width,
                            in.labels.height, in.window, options);
  });
}

// Labels whose values all fit a byte, as uint8 rows (the array itself when it is a uint8 one); nothing for others.
std::optional<ByteRows> ByteLabels(py::handle labels) {
  const py::array array = CheckedArray2D(labels, "labels");
  if (array.dtype().is(py::dtype::of<uint8_t>())) return ReadByteRows(array, "labels");
  const char kind = array.dtype().kind();
  if ((kind != 'i' && kind != 'u') || array.size() == 0) return std::nullopt;
  const py::int_ low(array.attr("min")());
  const py::int_ high(array.attr("max")());
  const int below = PyObject_RichCompareBool(low.ptr(), py::int_(0).ptr(), Py_LT);
  const int above = PyObject_RichCompareBool(high.ptr(), py::int_(255).ptr(), Py_GT);
  if (below < 0 || above < 0) throw py::error_already_set();
  if (below == 1 || above == 1) return std::nullopt;
  return ReadByteRows(array.attr("astype")(py::dtype::of<uint8_t>()), "labels");
}

// Labels that fit a byte take the tool's own 8-bit computation (less memory and time than 64-bit labels); the
// value is the same either way.
double Contrast(py::handle image, py::handle labels, py::handle window, py::handle threads) {
  const ByteRows grey = ReadByteRows(image, "image");
  const std::optional<ByteRows> bytes = ByteLabels(labels);
  const int threadCount = ThreadCount(threads);
  if (!bytes) {
    const ContrastInputs in = ReadInputs(image, labels, window);
    ContrastOptions options;
    options.threads = threadCount;
    return Evaluate(in, options).value;
  }
  const int w = SaturatedInt(window, "window");
  if (bytes->width > grey.width || bytes->height > grey.height)
    throw py::value_error("Probleme acces pixels hors limites");
  return Released([&] {
    return EvaluateByteLabelContrast(grey.data, grey.stride, bytes->data, bytes->stride, bytes->width, bytes->height, w,
                                     threadCount);
  });
}

// (value, (label, pixels, boundary, max_grey, internal, external, score) column arrays, internal map, external
// map, padded label map), the maps None unless asked for.
py::tuple ContrastReportData(py::handle image, py::handle labels, py::handle window, bool maps, bool labelMap,
                             py::handle threads) {
  const ContrastInputs in = ReadInputs(image, labels, window);
  ContrastOptions options;
  options.threads = ThreadCount(threads);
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
        R"doc(Korvane contrast criterion of a segmentation (C++: korvane::EvaluateContrast, the value of
ImageGris::CritereKorvane that the command-line tool prints).

image: 2-D uint8 grey levels. labels: 2-D integer region labels of any integer dtype and strides, at most the
image's size (the top-left part of the image is used). window: the side w of the square analysis window.
Per region j: CI_j = sum of the largest |g(q) - g(p)| over the window cells q of p's region, divided by V_j - 1
(V_j the region's largest grey level), over its A_j pixels, / A_j; CE_j = the same towards other regions over its
B_j boundary pixels, / B_j; C_j = 1 - CI_j / CE_j when 0 < CI_j < CE_j, CE_j when CI_j = 0, else 0. Returns
sum(A_j C_j) / (W H), regions summed by decreasing pixel count (ties to the lower label): the tool's value to
the last bit. Labels that all lie in 0..255 take the tool's 8-bit computation (C++: korvane::EvaluateByteLabelContrast).
threads (keyword): worker threads of the evaluation, 0 for the library's default (that of the tool); the value is
the same to the last bit for every count (1 suits a process per core). Writes no file, prints nothing. Raises
ValueError (empty segmentation, window below 1, labels larger than the image, threads below 0), TypeError (wrong
array types, a threads or window that is not an int), MemoryError (a window too large to hold).)doc");
  m.def("_contrast_report_data", &ContrastReportData, py::arg("image"), py::arg("labels"), py::arg("window"),
        py::arg("maps"), py::arg("label_map"), py::arg("threads"),
        "Raw data of korvane.contrast_report (C++: korvane::EvaluateContrast).");
}

}  // namespace korvane::python
