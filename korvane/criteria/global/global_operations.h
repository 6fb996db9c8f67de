// Co-occurrence attributes, the uniformity test and the global criterion for programs: views in, results out.
// Each is a core call (base/core_call.h): refusals throw korvane::Failure, nothing is printed.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <korvane/base/image_view.h>
#include <korvane/base/label_types.h>
#include <korvane/criteria/global/global_criterion.h>
#include <korvane/criteria/shared/cooccurrence_attributes.h>

namespace korvane {

using CooccurrenceFeatures = std::array<double, kCooccurrenceAttributeCount>;

// The 14 attributes of the n x n normalised co-occurrence matrix `matrix` (row-major, read as given).
CooccurrenceFeatures CooccurrenceAttributes(const double* matrix, int n);

struct WindowCooccurrenceReport {
  int64_t pairs = 0;                // pixel pairs counted
  CooccurrenceFeatures attributes;  // the attributes of the normalised matrix
};

// The co-occurrence matrix of class `classNumber` of `classes` over the grey levels `levels` in the size x size
// window with top-left pixel (x0, y0) (inside the image), pairs at `distance` in direction `angle` (0, 45, 90,
// 135), levels indexed in the increasing list of the distinct levels of `levels`.
WindowCooccurrenceReport WindowCooccurrence(GreyView levels, GreyView classes, int classNumber, int x0, int y0,
                                            int size, int angle, int distance);

// The same with the level table given (levelTable: the levels that index the matrix, a level's index its first
// position there, the last index for a level missing from it; empty counts no pair): nothing outside the window
// and its pairs is read, so that a caller describing many windows of one image lists its levels once.
WindowCooccurrenceReport WindowCooccurrence(GreyView levels, GreyView classes, int classNumber, int x0, int y0,
                                            int size, int angle, int distance, const std::vector<int>& levelTable);

// Options of the co-occurrence feature maps.
constexpr int kPooledAngles = -1;  // the pairs of the angles 0, 45, 90 and 135 in one matrix
struct CooccurrenceMapOptions {
  int window = 7;             // side of every pixel's window
  int levels = 0;             // 0: the image's distinct levels index the matrix; 2..256: grey g at g * levels / 256
  int angle = kPooledAngles;  // 0, 45, 90, 135, or kPooledAngles
  int distance = 1;           // of the pixel pairs, 1 up to the image's larger side
  int threads = 0;            // worker threads, 0 for the library's default; every count gives the same bits
};

// For every pixel (x, y), the 14 attributes of the co-occurrence matrix of its window: the window of side
// `window` at top-left (x - (window - 1) / 2, y - (window - 1) / 2) moved the least that puts it inside the
// image, its pairs met from both ends (WindowCooccurrence's matrix, every pair of the pooled angles in one matrix
// when asked). Returns H x W x 14 doubles, pixel (x, y) at (y W + x) 14. With a class map of the image's size, a
// pixel's matrix counts only the pairs of pixels of its own class. Refuses ("CooccurrenceFeatureMap: ...") an
// empty image, a window outside 1..the image's smaller side, levels other than 0 or 2..256, another angle, a
// distance below 1 or past the image's larger side, a class map of another size.
std::vector<double> CooccurrenceFeatureMap(GreyView image, const CooccurrenceMapOptions& options);
template <typename Label>
std::vector<double> CooccurrenceFeatureMap(GreyView image, ImageView<Label> classes,
                                           const CooccurrenceMapOptions& options);
#define KORVANE_COOCCURRENCE_FEATURE_MAP_EXTERN(Label)                                          \
  extern template std::vector<double> CooccurrenceFeatureMap<Label>(GreyView, ImageView<Label>, \
                                                                    const CooccurrenceMapOptions&);
KORVANE_FOR_EACH_LABEL_TYPE(KORVANE_COOCCURRENCE_FEATURE_MAP_EXTERN)
#undef KORVANE_COOCCURRENCE_FEATURE_MAP_EXTERN

// The distinct grey levels of a view in increasing order.
std::vector<int> DistinctLevels(GreyView view);

// Whether class `classNumber` of `classes` is uniform in `image` (absolute correlation of its pooled
// four-direction co-occurrence matrix below 0.1). A class without pixels is refused.
bool IsUniformClass(GreyView image, GreyView classes, int classNumber);

// The global criterion of the segmentation `classes` of `image`, `labels` the grey levels of the window
// co-occurrence matrices, `window` the analysis window's side; the caller's arrays are not changed. The classes
// are labels of any integer type (label_types.h), numbered by decreasing pixel count, equal counts the lower
// label first; with 8-bit classes this is ComputeGlobalCriterion to the bit. threads: the worker threads of this
// call, 0 for the library's default; every count gives the same bits.
template <typename Label>
GlobalCriterionReport GlobalCriterion(GreyView image, GreyView labels, ImageView<Label> classes, int window,
                                      int homogeneityMode, int threads = 0);

#define KORVANE_GLOBAL_CRITERION_EXTERN(Label) \
  extern template GlobalCriterionReport GlobalCriterion<Label>(GreyView, GreyView, ImageView<Label>, int, int, int);
KORVANE_FOR_EACH_LABEL_TYPE(KORVANE_GLOBAL_CRITERION_EXTERN)
#undef KORVANE_GLOBAL_CRITERION_EXTERN

}  // namespace korvane
