// The contrast criterion for programs: one entry point for every integer label type.
#pragma once

#include <korvane/base/image_view.h>
#include <korvane/criteria/contrast/contrast_report.h>
#include <korvane/criteria/contrast/label_types.h>

namespace korvane {

// The one entry point of the contrast criterion for programs, for every integer label type (label_types.h); the
// value, the report, the Python package and the batch tool all go through it.
//
// The criterion of the segmentation `labels` over the grey levels `grey` with window size `window` (the value the
// tool prints for the same pixels, to the last bit). The segmentation is evaluated over the top-left part of the
// image. Labels of any integer type, read in place: they are ranked by decreasing pixel count (ties to the lower
// value) into a working map of 1 byte a pixel when they make at most 256 regions (the tool's 8-bit route: 8-bit
// labels always take it), 2 or 4 bytes otherwise; every label type gives the same bits for the same values.
// threads 0: the library's default; every count gives the same bits. A core call: refusals throw
// korvane::Failure from any thread, with no failure mode to set (a segmentation larger than the image: "Probleme
// acces pixels hors limites"; an empty one, a window below 1, sizes that cannot be held: as EvaluateContrast,
// contrast_report.h, the building block under both functions).
template <typename Label>
double Contrast(GreyView grey, ImageView<Label> labels, int window, int threads = 0);

// The same criterion with its per-region table and maps as `options` asks (ContrastReport, contrast_report.h),
// through the same route: ContrastDetails(...).value == Contrast(...) to the last bit, whatever the options.
template <typename Label>
ContrastReport ContrastDetails(GreyView grey, ImageView<Label> labels, int window, const ContrastOptions& options);

#define KORVANE_CONTRAST_EXTERN(Label)                                          \
  extern template double Contrast<Label>(GreyView, ImageView<Label>, int, int); \
  extern template ContrastReport ContrastDetails<Label>(GreyView, ImageView<Label>, int, const ContrastOptions&);
KORVANE_FOR_EACH_LABEL_TYPE(KORVANE_CONTRAST_EXTERN)
#undef KORVANE_CONTRAST_EXTERN

}  // namespace korvane
