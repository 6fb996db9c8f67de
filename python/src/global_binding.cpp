// Global evaluation on numpy arrays: co-occurrence attributes of a matrix and of a window, the uniformity test of
// a class and the global criterion with its per-class table.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "binding_support.h"
#include "bindings.h"
#include <korvane/criteria/global/global_operations.h>

namespace korvane::python {
namespace {

// Reads the matrix as row-major finite float64 values, then checks that it is square
// (ReadFiniteMatrix checks only 2-D and finiteness; a (3, 4) matrix raises ValueError here, before
// any core call). It passes the data pointer and side N to the core with the GIL released, and
// hands the fixed-size feature set over as a new numpy vector of kNombreAttributsCooc values.
py::array_t<double> CooccurrenceAttributes(py::handle matrix) {
  const auto P = ReadFiniteMatrix(matrix, "matrix");
  if (P.shape(0) != P.shape(1)) throw py::value_error("matrix: a square matrix is expected");
  const int N = static_cast<int>(P.shape(0));
  const CooccurrenceFeatures attributes = Released([&] { return korvane::CooccurrenceAttributes(P.data(), N); });
  return ToArray(std::vector<double>(attributes.begin(), attributes.end()), {kNombreAttributsCooc});
}

// The caller's level table: a 1-D array of 1 to 256 integers 0..255.
std::vector<int> LevelTableArgument(py::handle levels) {
  // py::array::ensure turns sequences such as a Python list into an array and returns a null
  // handle when no conversion is possible, so [0, 128, 255] is accepted while an unconvertible
  // object ends in TypeError.
  const py::array array = py::array::ensure(levels);
  if (!array || array.ndim() != 1) throw py::type_error("levels: a 1-D integer array is expected");
  // At least one level and at most 256, one per possible uint8 grey level; an empty array is
  // refused here.
  if (array.shape(0) < 1 || array.shape(0) > 256)
    throw py::value_error("levels: 1 to 256 levels are expected (got " + std::to_string(array.shape(0)) + ")");
  // Only integer dtypes of 1, 2, 4 or 8 bytes are read, and a dtype marked big-endian is refused,
  // because each element's bytes are reinterpreted directly below; a float array such as
  // np.array([0.0]) ends here in TypeError.
  if ((array.dtype().kind() != 'i' && array.dtype().kind() != 'u') || array.dtype().byteorder() == '>' ||
      (array.itemsize() != 1 && array.itemsize() != 2 && array.itemsize() != 4 && array.itemsize() != 8))
    throw py::type_error("levels: a 1-D integer array in the machine's byte order is expected");
  // Read in place, element by element in its own type (a conversion would cost more than a small window).
  const auto* bytes = static_cast<const char*>(array.data());
  const bool isSigned = array.dtype().kind() == 'i';
  const py::ssize_t itemsize = array.itemsize();
  // Copies the bytes into a local of the type of `zero`, so an element at any address, aligned or
  // not, is read without casting the pointer.
  const auto read = [](const char* p, auto zero) {
    decltype(zero) value;
    std::memcpy(&value, p, sizeof value);
    return value;
  };
  // The i-th element lies i * strides(0) bytes from the start, so a sliced or reversed (negative
  // stride) array is read in place and widened to int64.
  const auto element = [&](py::ssize_t i) -> int64_t {
    const char* p = bytes + i * array.strides(0);
    switch (itemsize) {
      case 1:
        return isSigned ? int64_t{read(p, int8_t{})} : int64_t{read(p, uint8_t{})};
      case 2:
        return isSigned ? int64_t{read(p, int16_t{})} : int64_t{read(p, uint16_t{})};
      case 4:
        return isSigned ? int64_t{read(p, int32_t{})} : int64_t{read(p, uint32_t{})};
      default: {
        if (isSigned) return read(p, int64_t{});
        // A uint64 value past 255 becomes 256 before the cast, so no huge value turns negative as
        // an int64; the range check below then refuses it and reports 256.
        const uint64_t value = read(p, uint64_t{});
        return value > 255 ? 256 : static_cast<int64_t>(value);
      }
    }
  };
  std::vector<int> table;
  for (py::ssize_t i = 0; i < array.shape(0); ++i) {
    const int64_t level = element(i);
    // Each entry must be a grey level 0..255; order and duplicates are not checked here, the table
    // goes to the core as given.
    if (level < 0 || level > 255)
      throw py::value_error("levels: grey levels 0 to 255 are expected (got " + std::to_string(level) + ")");
    table.push_back(static_cast<int>(level));
  }
  return table;
}

// Reads both images as uint8 rows of one shape, saturates the integer arguments, checks the window
// and distance, then calls the core with the caller's level table or without one.
py::tuple WindowCooccurrence(py::handle labelImage, py::handle classImage, py::handle classNumber, py::handle x0,
                             py::handle y0, py::handle size, py::handle angle, py::handle distance, py::handle levels) {
  const ByteRows grey = ReadByteRows(labelImage, "label_image");
  const ByteRows classes = ReadByteRows(classImage, "class_image");
  if (grey.width != classes.width || grey.height != classes.height)
    throw py::value_error("class_image: the shape of label_image is expected");
  const int c = SaturatedInt(classNumber, "class_number");
  const int x = SaturatedInt(x0, "x0");
  const int y = SaturatedInt(y0, "y0");
  const int n = SaturatedInt(size, "size");
  const int a = SaturatedInt(angle, "angle");
  const int d = SaturatedInt(distance, "distance");
  const int W = classes.width;
  const int H = classes.height;
  // Written as x > W - n rather than x + n > W so that saturated arguments cannot overflow: with W
  // = 100 and n = 10, x = 90 is the last accepted origin; a huge n makes W - n negative and every
  // x is refused.
  if (n < 1 || x < 0 || y < 0 || x > W - n || y > H - n)
    throw py::value_error("size: the window must lie inside the image");
  // Distance 0 is accepted; the bound is the larger image side, so 0..max(W, H).
  if (d < 0 || d > std::max(W, H)) throw py::value_error("distance: 0 up to the image's larger side is expected");
  // None selects the core overload that builds its own level list; a given table is checked first
  // by LevelTableArgument.
  const bool given = !levels.is_none();
  const std::vector<int> table = given ? LevelTableArgument(levels) : std::vector<int>();
  const auto describe = [&] {
    if (given) return korvane::WindowCooccurrence(ViewOf(grey), ViewOf(classes), c, x, y, n, a, d, table);
    return korvane::WindowCooccurrence(ViewOf(grey), ViewOf(classes), c, x, y, n, a, d);
  };
  // A small window costs less than releasing the interpreter's lock.
  const WindowCooccurrenceReport report =
      static_cast<int64_t>(n) * n <= 4096 && given ? Held(describe) : Released(describe);
  // Returns (pair count, attributes) with the attributes copied into a fresh float64 vector.
  return py::make_tuple(report.pairs, ToArray(std::vector<double>(report.attributes.begin(), report.attributes.end()),
                                              {kNombreAttributsCooc}));
}

// Whether some pixel of `classes` has the class c.
bool HasClass(const ByteRows& classes, int c) {
  // Stops at the first pixel of class c; an absent class costs a full scan of every row.
  for (int y = 0; y < classes.height; ++y) {
    const uint8_t* row = classes.data + y * classes.stride;
    for (int x = 0; x < classes.width; ++x) {
      if (row[x] == c) return true;
    }
  }
  return false;
}

bool UniformityTest(py::handle image, py::handle classImage, py::handle classNumber) {
  const ByteRows grey = ReadByteRows(image, "image");
  const ByteRows classes = ReadByteRows(classImage, "class_image");
  if (grey.width != classes.width || grey.height != classes.height)
    throw py::value_error("class_image: the shape of image is expected");
  const int c = SaturatedInt(classNumber, "class_number");
  // The C++ operation answers a class without pixels with a bare "erreur": named here instead.
  if (c < 0 || c > 255 || !HasClass(classes, c))
    throw py::value_error("class_number: no pixel of class_image has the class " + std::to_string(c));
  return Released([&] { return IsUniformClass(ViewOf(grey), ViewOf(classes), c); });
}

// Image and label image are read as uint8 rows, the class image in its own integer type (uint64
// values beyond the int64 range raise ValueError); all three must share one shape and hold at
// least one pixel.
py::tuple GlobalCriterion(py::handle image, py::handle labelImage, py::handle classImage, py::handle window,
                          py::handle homogeneityMode, py::handle threads) {
  const ByteRows original = ReadByteRows(image, "image");
  const ByteRows labels = ReadByteRows(labelImage, "label_image");
  const LabelRows classes = ReadLabelRows(classImage, "class_image");
  if (labels.width != classes.width || labels.height != classes.height || original.width != classes.width ||
      original.height != classes.height)
    throw py::value_error("class_image: image, label_image and class_image must have the same shape");
  if (classes.width < 1 || classes.height < 1) throw py::value_error("class_image: empty image");
  const int a = SaturatedInt(window, "window");
  if (a < 1) throw py::value_error("window: a side of 1 or more is expected");
  // The mode is only saturated here; any range check on it is the core's.
  const int mode = SaturatedInt(homogeneityMode, "homogeneity_mode");
  const int threadCount = ThreadCountArgument(threads);
  GlobalCriterionReport report = Released([&] {
    return classes.Visit([&](const auto* rows) {
      using Label = std::remove_cv_t<std::remove_pointer_t<decltype(rows)>>;
      const ImageView<Label> view{rows, classes.width, classes.height, classes.stride};
      return korvane::GlobalCriterion(ViewOf(original), ViewOf(labels), view, a, mode, threadCount);
    });
  });
  // One entry per class report; each field becomes a column vector of K values, filled in the
  // order of report.classes.
  const auto K = static_cast<py::ssize_t>(report.classes.size());
  std::vector<int64_t> level;
  std::vector<int32_t> windows;
  std::vector<double> pixels, mean, variance, intra, disparity;
  std::vector<uint8_t> textured;
  for (const GlobalClassReport& k : report.classes) {
    level.push_back(k.level);
    pixels.push_back(k.pixels);
    mean.push_back(k.mean);
    variance.push_back(k.variance);
    // The flag is stored as uint8 0 or 1, so the column reaches numpy as uint8 rather than bool.
    textured.push_back(k.textured ? 1 : 0);
    windows.push_back(k.windows);
    intra.push_back(k.intra);
    disparity.push_back(k.disparity);
  }
  py::tuple columns = py::make_tuple(ToArray(std::move(level), {K}), ToArray(std::move(pixels), {K}),
                                     ToArray(std::move(mean), {K}), ToArray(std::move(variance), {K}),
                                     ToArray(std::move(textured), {K}), ToArray(std::move(windows), {K}),
                                     ToArray(std::move(intra), {K}), ToArray(std::move(disparity), {K}));
  // (value, inter, intra, columns), the columns in the order level, pixels, mean, variance,
  // textured, windows, intra, disparity.
  return py::make_tuple(report.value, report.inter, report.intra, columns);
}

// The co-occurrence feature map, (H, W, 14) float64.
py::array_t<double> CooccurrenceFeatures(py::handle image, py::handle window, py::handle levels, py::handle angle,
                                         py::handle distance, py::handle classImage, py::handle threads) {
  const ByteRows grey = ReadByteRows(image, "image");
  CooccurrenceMapOptions options;
  options.window = SaturatedInt(window, "window");
  // None passes 0 for levels and kPooledAngles for angle; other values are saturated and passed on
  // unchecked, leaving range checks to the core.
  options.levels = levels.is_none() ? 0 : SaturatedInt(levels, "levels");
  options.angle = angle.is_none() ? kPooledAngles : SaturatedInt(angle, "angle");
  options.distance = SaturatedInt(distance, "distance");
  options.threads = ThreadCountArgument(threads);
  std::vector<double> map;
  if (classImage.is_none()) {
    map = Released([&] { return korvane::CooccurrenceFeatureMap(ViewOf(grey), options); });
  } else {
    // Messages name this argument "classes", the keyword it is bound to.
    const LabelRows classes = ReadLabelRows(classImage, "classes");
    if (classes.width != grey.width || classes.height != grey.height)
      throw py::value_error("classes: the shape of image is expected");
    map = Released([&] {
      return classes.Visit([&](const auto* rows) {
        using Label = std::remove_cv_t<std::remove_pointer_t<decltype(rows)>>;
        const ImageView<Label> view{rows, classes.width, classes.height, classes.stride};
        return korvane::CooccurrenceFeatureMap(ViewOf(grey), view, options);
      });
    });
  }
  // The vector is taken as H * W * kNombreAttributsCooc row-major values with no size check, so
  // the core's map must hold exactly that many.
  return ToArray(std::move(map), {grey.height, grey.width, kNombreAttributsCooc});
}

}  // namespace

void BindGlobal(py::module_& m) {
  m.def("cooccurrence_attributes", &CooccurrenceAttributes, py::arg("matrix"),
        R"doc(The 14 attributes of a normalised co-occurrence matrix (C++: korvane::CooccurrenceAttributes).

matrix: square 2-D real array P (N x N, rows the first pixel's level index), finite values, read as given (not
rescaled). Returns float64 (14,): energy, contrast, correlation, variance, inverse difference moment, sum mean, sum
variance, sum entropy, entropy, difference variance, difference entropy, information measures of correlation 1
and 2, diagonal sum. Logarithms are log10(x + 1e-5). ValueError for NaN or infinities.)doc");
  // Angle and distance may be given by position (defaults 0 and 1); levels only by keyword.
  m.def("window_cooccurrence", &WindowCooccurrence, py::arg("label_image"), py::arg("class_image"),
        py::arg("class_number"), py::arg("x0"), py::arg("y0"), py::arg("size"), py::arg("angle") = 0,
        py::arg("distance") = 1, py::kw_only(), py::arg("levels") = py::none(),
        R"doc(Co-occurrence matrix of one class in one window, described (C++: korvane::WindowCooccurrence).

label_image: 2-D uint8 grey levels that are paired; class_image: 2-D uint8 classes, same shape. The window
x in [x0, x0 + size), y in [y0, y0 + size) must lie inside the image. angle: 0, 45, 90 or 135 (others count no
pair); distance: pixel offset. Levels are indexed in the increasing list of label_image's distinct levels, or in
`levels` when given (np.unique(label_image) gives that list once for many windows).
Returns (pair_count, attributes): the number of pairs and the 14 attributes of the normalised matrix.)doc");
  // Only image and window are positional; every option after them is keyword-only.
  m.def("cooccurrence_features", &CooccurrenceFeatures, py::arg("image"), py::arg("window"), py::kw_only(),
        py::arg("levels") = py::none(), py::arg("angle") = py::none(), py::arg("distance") = 1,
        py::arg("classes") = py::none(), py::arg("threads") = 0,
        "Raw data of korvane.cooccurrence_features (C++: korvane::CooccurrenceFeatureMap).");
  m.def("uniformity_test", &UniformityTest, py::arg("image"), py::arg("class_image"), py::arg("class_number"),
        R"doc(Uniformity test of a class (C++: korvane::IsUniformClass).

image, class_image: 2-D uint8 of the same shape. True when the class is uniform (absolute correlation of its
pooled four-direction co-occurrence matrix below 0.1), False when textured. ValueError for a class without pixels
("class_number: no pixel of class_image has the class <c>").)doc");
  m.def("_global_criterion", &GlobalCriterion, py::arg("image"), py::arg("label_image"), py::arg("class_image"),
        py::arg("window"), py::arg("homogeneity_mode"), py::arg("threads"),
        "Raw data of korvane.global_criterion (C++: korvane::GlobalCriterion).");
}

}  // namespace korvane::python
