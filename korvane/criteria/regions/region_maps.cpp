// Label-map products computed in memory: the frequency-order map of a segmentation and the map of region means.
#include <array>
#include <cstdint>
#include <memory>

#include <korvane/criteria/regions/region_maps.h>
#include <korvane/image/image_gris.h>

namespace {

// A blank image of the same size holding, at every pixel, value(grey level of `source` at that pixel).
template <typename Value>
std::unique_ptr<ImageGris> CarteParNiveau(const ImageGris& source, Value value) {
  auto map = std::make_unique<ImageGris>(source.GetLargeur(), source.GetHauteur());
  for (int x = 0; x < source.GetLargeur(); ++x) {
    for (int y = 0; y < source.GetHauteur(); ++y) map->SetPixel(x, y, value(source.GetPixel(x, y)));
  }
  return map;
}

}  // namespace

std::unique_ptr<ImageGris> korvane::FrequencyOrderMap(const ImageGris& segmentation, int& levels) {
  // A fresh image (grey-ramp palette, default header) holding the grey levels, renumbered by frequency in place.
  std::unique_ptr<ImageGris> map = CarteParNiveau(segmentation, [](int v) { return v; });
  levels = map->RenumeroterParFrequence();
  return map;
}

std::unique_ptr<ImageGris> korvane::RegionMeansImage(const ImageGris& labels, const ImageGris& original) {
  std::array<int64_t, 256> count{};
  std::array<int64_t, 256> sum{};
  for (int x = 0; x < labels.GetLargeur(); ++x) {
    for (int y = 0; y < labels.GetHauteur(); ++y) {
      const int v = labels.GetPixel(x, y);
      ++count[v];
      sum[v] += original.GetPixel(x, y);
    }
  }
  // Only the labels above 220 carry the mean grey level of their region; the others map to 0.
  std::array<int, 256> value{};
  for (int v = 221; v < 256; ++v) {
    if (count[v] > 0) value[v] = static_cast<int>(sum[v] / count[v]);
  }
  return CarteParNiveau(labels, [&value](int v) { return value[v]; });
}
