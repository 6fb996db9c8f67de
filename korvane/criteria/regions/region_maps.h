// Label-map products computed in memory; ImageGris::SauverEtiquettes and ImageGris::ImageMoyennesRegions save
// them as BMP files (surface/).
#pragma once

#include <memory>

class ImageGris;

namespace korvane {

// The map of ImageGris::SauverEtiquettes: a fresh image (grey-ramp palette, default header) of the segmentation's
// size holding its grey levels renumbered by frequency (0 for the most frequent level, ties to the lower level);
// `levels` receives the number of levels present. Nothing is written.
std::unique_ptr<ImageGris> FrequencyOrderMap(const ImageGris& segmentation, int& levels);

// The map of region means of ImageGris::ImageMoyennesRegions (labels 221..255 take the truncated mean grey level
// of `original` over their pixels, every other label 0), without writing it.
std::unique_ptr<ImageGris> RegionMeansImage(const ImageGris& labels, const ImageGris& original);

}  // namespace korvane
