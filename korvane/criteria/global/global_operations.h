// Co-occurrence attributes, the uniformity test and the global criterion for programs: views in, results out.
// Each is a core call (base/core_call.h): refusals throw korvane::Failure, nothing is printed.
#pragma once

#include <array>

#include <korvane/base/image_view.h>
#include <korvane/criteria/global/global_criterion.h>
#include <korvane/criteria/shared/cooccurrence_attributes.h>

namespace korvane {

using CooccurrenceFeatures = std::array<double, kCooccurrenceAttributeCount>;

// The 14 attributes of the n x n normalised co-occurrence matrix `matrix` (row-major, read as given).
CooccurrenceFeatures CooccurrenceAttributes(const double* matrix, int n);

struct WindowCooccurrenceReport {
  int pairs = 0;                    // pixel pairs counted
  CooccurrenceFeatures attributes;  // the attributes of the normalised matrix
};

// The co-occurrence matrix of class `classNumber` of `classes` over the grey levels `levels` in the size x size
// window with top-left pixel (x0, y0) (inside the image), pairs at `distance` in direction `angle` (0, 45, 90,
// 135), levels indexed in the increasing list of the distinct levels of `levels`.
WindowCooccurrenceReport WindowCooccurrence(GreyView levels, GreyView classes, int classNumber, int x0, int y0,
                                            int size, int angle, int distance);

// Whether class `classNumber` of `classes` is uniform in `image` (absolute correlation of its pooled
// four-direction co-occurrence matrix below 0.1). A class without pixels is refused.
bool IsUniformClass(GreyView image, GreyView classes, int classNumber);

// The global criterion of the segmentation `classes` of `image`, `labels` the grey levels of the window
// co-occurrence matrices, `window` the analysis window's side; the caller's arrays are not changed. threads: the
// worker threads of this call, 0 for the library's default; every count gives the same bits.
GlobalCriterionReport GlobalCriterion(GreyView image, GreyView labels, GreyView classes, int window,
                                      int homogeneityMode, int threads = 0);

}  // namespace korvane
