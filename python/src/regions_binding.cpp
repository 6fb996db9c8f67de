// Region criteria and label tools on numpy arrays: connected-region labelling, the region-count quality
// criterion, label-map overlap and pairing, the internal contrast of a region and the map of region means.
#include <memory>
#include <string>

#include "python/src/binding_support.h"
#include "python/src/bindings.h"
#include <korvane/criteria/regions/labelling.h>
#include <korvane/criteria/regions/region_maps.h>
#include <korvane/criteria/regions/region_quality.h>
#include <korvane/image/image_couleur.h>
#include <korvane/image/image_gris.h>

namespace korvane::python {
namespace {

// Largest label a 24-bit label map holds.
constexpr int64_t kLargestColourLabel = 16777215;

py::array_t<int32_t> LabelRegions(py::handle segmentation) {
  const auto image = ImageFromArray(segmentation, "segmentation");
  const py::ssize_t H = image->GetHauteur();
  const py::ssize_t W = image->GetLargeur();
  std::vector<int> labels = Released([&] {
    int regions = 0;
    return ConnectedRegionLabels(*image, regions);
  });
  return ToArray(std::move(labels), {H, W});
}

py::tuple RegionQuality(py::handle image, py::handle segmentation) {
  const auto original = ImageFromArray(image, "image");
  const auto regions = ImageFromArray(segmentation, "segmentation");
  RegionQualityReport report = Released([&] { return EvaluateRegionQuality(*original, *regions); });
  const auto R = static_cast<py::ssize_t>(report.regions);
  return py::make_tuple(report.value, report.regions, ToArray(std::move(report.areas), {R}),
                        ToArray(std::move(report.squaredErrors), {R}), ToArray(std::move(report.terms), {R}));
}

double Overlap(py::handle labels, py::handle other) {
  const auto first = ImageFromArray(labels, "labels");
  const auto second = ImageFromArray(other, "other");
  return Released([&] { return first->CritereRecouvrement(*second); });
}

// A label array copied into a 24-bit label map; labels must lie in 0..16777215.
std::unique_ptr<ImageCouleur> LabelMapFromArray(const LabelRows& rows, const char* name) {
  auto map = Held([&] { return std::make_unique<ImageCouleur>(rows.width, rows.height); });
  rows.ForEach([&](int x, int y, int64_t v) {
    if (v < 0 || v > kLargestColourLabel) throw py::value_error(std::string(name) + ": labels must lie in 0..16777215");
    map->SetPixel(x, y, static_cast<int>(v));
  });
  return map;
}

py::array_t<int32_t> PairLabels(py::handle reference, py::handle labels) {
  const LabelRows refRows = ReadLabelRows(reference, "reference");
  const LabelRows secondRows = ReadLabelRows(labels, "labels");
  if (refRows.width != secondRows.width || refRows.height != secondRows.height)
    throw py::value_error("labels: the two maps must have the same shape");
  const auto ref = LabelMapFromArray(refRows, "reference");
  const auto second = LabelMapFromArray(secondRows, "labels");
  auto output = Held([&] { return std::make_unique<ImageCouleur>(refRows.width, refRows.height); });
  Released([&] { ref->ApparierEtiquettes(*second, *output); });
  const int W = refRows.width;
  const int H = refRows.height;
  std::vector<int32_t> out(static_cast<size_t>(W) * static_cast<size_t>(H));
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) out[static_cast<size_t>(y) * W + x] = output->GetPixel(x, y);
  }
  return ToArray(std::move(out), {H, W});
}

double InternalContrast(py::handle labels, py::handle image, py::handle label, py::handle window) {
  const auto labelImage = ImageFromArray(labels, "labels");
  const auto original = ImageFromArray(image, "image");
  const int value = SaturatedInt(label, "label");
  const int w = SaturatedInt(window, "window");
  return Released([&] {
    const ConsoleGuard console;  // a label without pixels is reported on the console
    return labelImage->ContrasteInterneLabel(*original, value, w);
  });
}

py::array_t<uint8_t> RegionMeans(py::handle labels, py::handle image) {
  const auto labelImage = ImageFromArray(labels, "labels");
  const auto original = ImageFromArray(image, "image");
  const auto means = Released([&] { return RegionMeansImage(*labelImage, *original); });
  return ArrayFromImage(*means);
}

}  // namespace

void BindRegions(py::module_& m) {
  m.def(
      "label_regions", &LabelRegions, py::arg("segmentation"),
      R"doc(Connected regions of a segmentation (C++: ImageGris::EtiqueterRegions, via korvane::ConnectedRegionLabels).

segmentation: 2-D uint8, grey levels as region marks. Two pixels share a region when they have the same level
and are joined by a chain of 8-adjacent pixels of that level. Returns int32 labels 0..R-1 of the same shape, in the
order a row-by-row scan meets the regions. Writes no file (the C++ operation saves ImageTmp.bmp and toto.bmp).)doc");
  m.def("_region_quality", &RegionQuality, py::arg("image"), py::arg("segmentation"),
        "Raw data of korvane.region_quality (C++: korvane::EvaluateRegionQuality).");
  m.def("overlap", &Overlap, py::arg("labels"), py::arg("other"),
        R"doc(Label-overlap criterion (C++: ImageGris::CritereRecouvrement).

labels, other: 2-D uint8 label maps (other reads 0 outside its own size). Both are renumbered by frequency (on
copies: the arrays are not changed); returns 1 - (P - S) / P, P the pixel count of labels and S the sum over its
labels of the largest overlap with one label of other. 1 for identical maps. ValueError for an empty labels map.)doc");
  m.def("pair_labels", &PairLabels, py::arg("reference"), py::arg("labels"),
        R"doc(Pairs the labels of a map with those of a reference map (C++: ImageCouleur::ApparierEtiquettes).

reference, labels: 2-D integer label maps of the same shape, labels in 0..16777215. Greedy one-to-one pairing by
largest overlap (the first in scan order on ties); returns int32 (H, W): at every pixel the reference label paired
with the label there (0 for a label left without partner).)doc");
  m.def("internal_contrast", &InternalContrast, py::arg("labels"), py::arg("image"), py::arg("label"),
        py::arg("window"),
        R"doc(Internal contrast of one region (C++: ImageGris::ContrasteInterneLabel).

labels: 2-D uint8 label image; image: 2-D uint8 grey levels; label: the region's level; window: w, h = w // 2.
Mean over the region's pixels p of max |g(p) - g(n)| / M over the pixels n of the region in the columns x-h..x+h and
rows y-h..y+h-1, M the region's largest grey level (0 when M is 0). 0.0 for a label without pixels.)doc");
  m.def("region_means", &RegionMeans, py::arg("labels"), py::arg("image"),
        R"doc(Map of region means (C++: ImageGris::ImageMoyennesRegions, via korvane::RegionMeansImage).

labels: 2-D uint8 label image; image: 2-D uint8 grey levels (0 outside its size). Returns uint8 of labels' shape:
the pixels of labels 221..255 take the truncated mean grey level of their label, all others 0. Writes no file.)doc");
}

}  // namespace korvane::python
