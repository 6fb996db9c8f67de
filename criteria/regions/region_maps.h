// Label-map products computed in memory; ImageGris::SauverEtiquettes and ImageGris::ImageMoyennesRegions save
// them as BMP files.
#pragma once

#include <memory>

class ImageGris;

namespace korvane {

// The map of region means of ImageGris::ImageMoyennesRegions (labels 221..255 take the truncated mean grey level
// of `original` over their pixels, every other label 0), without writing it.
std::unique_ptr<ImageGris> RegionMeansImage(const ImageGris& labels, const ImageGris& original);

}  // namespace korvane
