// The region criteria and label tools for programs: views in, results out. Each is a core call (base/core_call.h):
// refusals throw korvane::Failure, nothing is printed, no file is read or written, nothing waits for input.
#pragma once

#include <cstdint>
#include <vector>

#include <korvane/base/image_view.h>
#include <korvane/criteria/regions/region_quality.h>

namespace korvane {

// The connected regions of a segmentation (8-adjacent pixels of one grey level), labelled 0..R-1 in the order a
// row-by-row scan meets them; row-major, W x H. threads 0: the library's default; every count gives the same labels.
std::vector<int32_t> ConnectedRegions(GreyView segmentation, int threads = 0);

// The region-count quality criterion of `segmentation` over `image` (RegionQualityReport). threads 0: the
// library's default; every count gives the same bits.
RegionQualityReport RegionQuality(GreyView image, GreyView segmentation, int threads = 0);

// The same over a label map of any integer type (int8_t ... uint64_t): its regions are the connected pieces of the
// map, 8-adjacent pixels of one label, numbered in scan order; on 8-bit labels the same bits as above. The areas
// of the report are the pieces' pixel counts.
template <typename Label>
RegionQualityReport RegionQuality(GreyView image, ImageView<Label> segmentation, int threads = 0);

// The label-overlap criterion 1 - (P - S) / P of the map `labels` against `other` (both renumbered by frequency
// on copies; `other` reads 0 outside its size). An empty `labels` map is refused.
double LabelOverlap(GreyView labels, GreyView other);

// The reference label paired with the label of every pixel of `labels` (greedy one-to-one pairing by largest
// overlap; 0 for a label left without partner), row-major. The two maps have one size and labels in
// 0..16777215 (refused otherwise). Any integer label type.
template <typename Label>
std::vector<int32_t> PairedLabels(ImageView<Label> reference, ImageView<Label> labels);

// The internal contrast of the region of level `label` in `labels` over `image` with window `window`; 0 for a
// label without pixels.
double RegionInternalContrast(GreyView labels, GreyView image, int label, int window);

// The map of region means of `labels` over `image` (labels 221..255 take the truncated mean grey level of their
// region, others 0), row-major, the size of `labels`.
std::vector<uint8_t> RegionMeans(GreyView labels, GreyView image);

}  // namespace korvane
