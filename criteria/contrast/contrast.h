// The contrast criterion for programs: one entry point for every integer label type.
#pragma once

#include <korvane/base/image_view.h>
#include <korvane/criteria/contrast/contrast_report.h>

namespace korvane {

// The criterion of the segmentation `labels` over the grey levels `grey` with window size `window` (the value the
// tool prints for the same pixels, to the last bit). The segmentation is evaluated over the top-left part of the
// image. Labels of any integer type: when every label lies in 0..255 the 8-bit route of the tool is taken
// (labels ranked over 256 levels, byte working maps), otherwise the labels are ranked as 64-bit values; the
// value is the same. threads 0: the library's default. A core call: refusals throw korvane::Failure (a
// segmentation larger than the image: "Probleme acces pixels hors limites"; an empty one, a window below 1, sizes
// that cannot be held: as EvaluateContrast; uint64 labels beyond the int64 range).
template <typename Label>
double Contrast(GreyView grey, ImageView<Label> labels, int window, int threads = 0);

// The same criterion with its per-region table and maps as `options` asks (ContrastReport, contrast_report.h).
template <typename Label>
ContrastReport ContrastDetails(GreyView grey, ImageView<Label> labels, int window, const ContrastOptions& options);

}  // namespace korvane
