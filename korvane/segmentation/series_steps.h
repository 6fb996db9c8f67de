// The steps of a series segmentation that the original interface (Segmenter_Serie) and the core
// (korvane::SegmentImageSeries) share: the checks of the arguments and of the images, the class of every pixel.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <korvane/segmentation/image_series.h>

namespace korvane {

// Refuses (named "Segmenter_Serie") a series of n images, K classes, window side w, percentages b and c and
// options that the segmentation cannot take: n outside 1..74, K outside 2..19, w even or negative, b or c not
// above 0, no feature switched on, the co-occurrence with a window of side 1.
void CheckSeriesArguments(int n, int K, int w, double b, double c, const OptionsSerie& options);

// Refuses (named "Segmenter_Serie") images of unequal sizes or smaller than the window of side w; nameOf(i) names
// image i (1..n) in the message.
void CheckSeriesSizes(const std::vector<std::unique_ptr<ImageGris>>& images, int w,
                      const std::function<std::string(int)>& nameOf);

// The class of every pixel (1..K, row-major: pixel (x, y) at y x width + x) that the segmentation of a series gives to
// `images` (checked: at least one, sizes equal and holding the window), without pre-filtering (the caller has
// done it), without any file and without printing.
std::vector<int> SeriesClassLabels(const std::vector<std::unique_ptr<ImageGris>>& images, int K, int w, double b,
                                   double c, const OptionsSerie& options);

// Segmenter_Serie on images held in memory: the same checks (K, n or w equal to 0 is refused with
// "Segmenter_Serie : Données erronées !" instead of being passed over silently), pre-filtering in place, and the
// class of every pixel as SeriesClassLabels gives it. No file is read or written; nothing is printed.
std::vector<int> SegmentSeries(std::vector<std::unique_ptr<ImageGris>> images, int K, int w, double b, double c,
                               const OptionsSerie& options);

}  // namespace korvane
