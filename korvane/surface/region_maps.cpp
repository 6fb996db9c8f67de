// The label-map products saved as 8-bit BMP files under the caller's names.
#include <memory>

#include <korvane/criteria/regions/region_maps.h>
#include <korvane/image/image_gris.h>

int ImageGris::SauverEtiquettes(const char* path) const {
  int levels = 0;
  const std::unique_ptr<ImageGris> map = korvane::FrequencyOrderMap(*this, levels);
  map->WriteBmp(path);
  return levels;
}

std::unique_ptr<ImageGris> ImageGris::ImageMoyennesRegions(const ImageGris& original, const char* path) const {
  std::unique_ptr<ImageGris> map = korvane::RegionMeansImage(*this, original);
  map->WriteBmp(path);
  return map;
}
