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
// korvane::Failure from any thread, with no failure mode to set, in English after the call's name, checked in this
// order: a segmentation larger than the image ("Contrast: the segmentation (12 x 12) is larger than the image
// (10 x 10)"), an empty one ("... (0 x 4) has no pixel"), a window below 1 ("Contrast: window must be at least 1
// (got 0)"); then sizes that cannot be held (kind Memory: "Contrast: not enough memory for an image plane of ...").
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
