// Global evaluation on numpy arrays: co-occurrence attributes of a matrix and of a window, the uniformity test of
// a class and the global criterion with its per-class table.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "python/src/binding_support.h"
#include "python/src/bindings.h"
#include <korvane/criteria/global/global_criterion.h>
#include <korvane/criteria/global/pooled_cooccurrence.h>
#include <korvane/criteria/global/window_cooccurrence.h>
#include <korvane/criteria/shared/cooccurrence_attributes.h>
#include <korvane/image/image_gris.h>

namespace korvane::python {
namespace {

py::array_t<double> CooccurrenceAttributes(py::handle matrix) {
  const auto P = ReadFiniteMatrix(matrix, "matrix");
  if (P.shape(0) != P.shape(1)) throw py::value_error("matrix: a square matrix is expected");
  const int N = static_cast<int>(P.shape(0));
  std::vector<const double*> rows(static_cast<size_t>(N));
  for (int i = 0; i < N; ++i) rows[i] = P.data() + static_cast<size_t>(i) * N;
  std::vector<double> out(kNombreAttributsCooc, 0.0);
  Released([&] { Attributs_Cooc(rows.data(), N, out.data()); });
  return ToArray(std::move(out), {kNombreAttributsCooc});
}

// The distinct grey levels of an image in increasing order (the level table of the global evaluation).
std::vector<int> DistinctLevels(const ImageGris& image) {
  std::array<bool, 256> present{};
  for (int y = 0; y < image.GetHauteur(); ++y) {
    for (int x = 0; x < image.GetLargeur(); ++x) present[image.GetPixel(x, y)] = true;
  }
  std::vector<int> levels;
  for (int v = 0; v < 256; ++v) {
    if (present[v]) levels.push_back(v);
  }
  return levels;
}

py::tuple WindowCooccurrence(py::handle labelImage, py::handle classImage, py::handle classNumber, py::handle x0,
                             py::handle y0, py::handle size, py::handle angle, py::handle distance) {
  const auto grey = ImageFromArray(labelImage, "label_image");
  const auto classes = ImageFromArray(classImage, "class_image");
  if (grey->GetLargeur() != classes->GetLargeur() || grey->GetHauteur() != classes->GetHauteur())
    throw py::value_error("class_image: the shape of label_image is expected");
  const int c = SaturatedInt(classNumber, "class_number");
  const int x = SaturatedInt(x0, "x0");
  const int y = SaturatedInt(y0, "y0");
  const int n = SaturatedInt(size, "size");
  const int a = SaturatedInt(angle, "angle");
  const int d = SaturatedInt(distance, "distance");
  const int W = classes->GetLargeur();
  const int H = classes->GetHauteur();
  if (n < 1 || x < 0 || y < 0 || x > W - n || y > H - n)
    throw py::value_error("size: the window must lie inside the image");
  if (d < 0 || d > std::max(W, H)) throw py::value_error("distance: 0 up to the image's larger side is expected");
  const std::vector<int> levels = DistinctLevels(*grey);
  std::vector<double> attributes(kNombreAttributsCooc, 0.0);
  int pairs = 0;
  Released([&] {
    Matrice_Cooc_Fenetre(*grey, *classes, a, d, y, x, n, 1, c, pairs, levels.data(), static_cast<int>(levels.size()),
                         attributes.data());
  });
  return py::make_tuple(pairs, ToArray(std::move(attributes), {kNombreAttributsCooc}));
}

bool UniformityTest(py::handle image, py::handle classImage, py::handle classNumber) {
  const auto grey = ImageFromArray(image, "image");
  const auto classes = ImageFromArray(classImage, "class_image");
  if (grey->GetLargeur() != classes->GetLargeur() || grey->GetHauteur() != classes->GetHauteur())
    throw py::value_error("class_image: the shape of image is expected");
  const int c = SaturatedInt(classNumber, "class_number");
  // The C++ operation answers a class without pixels with a bare "erreur": named here instead.
  if (c < 0 || c > 255 || classes->CompterNiveau(c) == 0)
    throw py::value_error("class_number: no pixel of class_image has the class " + std::to_string(c));
  return Released([&] {
    const ConsoleGuard console;
    return Test_Uniformite_Classe(*grey, *classes, c) == 1.0;
  });
}

py::tuple GlobalCriterion(py::handle image, py::handle labelImage, py::handle classImage, py::handle window,
                          py::handle homogeneityMode) {
  const auto original = ImageFromArray(image, "image");
  const auto labels = ImageFromArray(labelImage, "label_image");
  const auto classes = ImageFromArray(classImage, "class_image");
  if (labels->GetLargeur() != classes->GetLargeur() || labels->GetHauteur() != classes->GetHauteur() ||
      original->GetLargeur() != classes->GetLargeur() || original->GetHauteur() != classes->GetHauteur())
    throw py::value_error("class_image: image, label_image and class_image must have the same shape");
  if (classes->GetLargeur() < 1 || classes->GetHauteur() < 1) throw py::value_error("class_image: empty image");
  const int a = SaturatedInt(window, "window");
  if (a < 1) throw py::value_error("window: a side of 1 or more is expected");
  const int mode = SaturatedInt(homogeneityMode, "homogeneity_mode");
  GlobalCriterionReport report = Released([&] {
    const ConsoleGuard console;  // the report and progress marks that the C++ operation prints
    return EvaluateGlobalCriterion(*original, *labels, *classes, a, mode, 0);
  });
  const auto K = static_cast<py::ssize_t>(report.classes.size());
  std::vector<int32_t> level, windows;
  std::vector<double> pixels, mean, variance, intra, disparity;
  std::vector<uint8_t> textured;
  for (const GlobalClassReport& k : report.classes) {
    level.push_back(k.level);
    pixels.push_back(k.pixels);
    mean.push_back(k.mean);
    variance.push_back(k.variance);
    textured.push_back(k.textured ? 1 : 0);
    windows.push_back(k.windows);
    intra.push_back(k.intra);
    disparity.push_back(k.disparity);
  }
  py::tuple columns = py::make_tuple(ToArray(std::move(level), {K}), ToArray(std::move(pixels), {K}),
                                     ToArray(std::move(mean), {K}), ToArray(std::move(variance), {K}),
                                     ToArray(std::move(textured), {K}), ToArray(std::move(windows), {K}),
                                     ToArray(std::move(intra), {K}), ToArray(std::move(disparity), {K}));
  return py::make_tuple(report.value, report.inter, report.intra, columns);
}

}  // namespace

void BindGlobal(py::module_& m) {
  m.def("cooccurrence_attributes", &CooccurrenceAttributes, py::arg("matrix"),
        R"doc(The 14 attributes of a normalised co-occurrence matrix (C++: Attributs_Cooc).

matrix: square 2-D real array P (N x N, rows the first pixel's level index), finite values, read as given (not
rescaled). Returns float64 (14,): energy, contrast, correlation, variance, inverse difference moment, sum mean, sum
variance, sum entropy, entropy, difference variance, difference entropy, information measures of correlation 1
and 2, diagonal sum. Logarithms are log10(x + 1e-5). ValueError for NaN or infinities.)doc");
  m.def("window_cooccurrence", &WindowCooccurrence, py::arg("label_image"), py::arg("class_image"),
        py::arg("class_number"), py::arg("x0"), py::arg("y0"), py::arg("size"), py::arg("angle") = 0,
        py::arg("distance") = 1,
        R"doc(Co-occurrence matrix of one class in one window, described (C++: Matrice_Cooc_Fenetre).

label_image: 2-D uint8 grey levels that are paired; class_image: 2-D uint8 classes, same shape. The window
x in [x0, x0 + size), y in [y0, y0 + size) must lie inside the image. angle: 0, 45, 90 or 135 (others count no
pair); distance: pixel offset. Levels are indexed in the increasing list of label_image's distinct levels.
Returns (pair_count, attributes): the number of pairs and the 14 attributes of the normalised matrix.)doc");
  m.def("uniformity_test", &UniformityTest, py::arg("image"), py::arg("class_image"), py::arg("class_number"),
        R"doc(Uniformity test of a class (C++: Test_Uniformite_Classe).

image, class_image: 2-D uint8 of the same shape. True when the class is uniform (absolute correlation of its
pooled four-direction co-occurrence matrix below 0.1), False when textured. ValueError for a class without pixels
("class_number: no pixel of class_image has the class <c>").)doc");
  m.def("_global_criterion", &GlobalCriterion, py::arg("image"), py::arg("label_image"), py::arg("class_image"),
        py::arg("window"), py::arg("homogeneity_mode"),
        "Raw data of korvane.global_criterion (C++: korvane::EvaluateGlobalCriterion).");
}

}  // namespace korvane::python
