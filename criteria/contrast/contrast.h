// The contrast criterion for programs: one entry point for every integer label type.
#pragma once

#include <korvane/base/image_view.h>
#include <korvane/criteria/contrast/contrast_report.h>

namespace korvane {

// The criterion of the segmentation `labels` over the grey levels `grey` with window size `window` (the value the
// tool prints for the same pixels, to the last bit). The segmentation is evaluated over the top-left part of the
// image. Labels of any integer type, read in place: labels of at most 256 values take the tool's 8-bit working
// map, others a 2- or 4-byte one (EvaluateContrast); the value is the same. threads 0: the library's default. A
// core call: refusals throw korvane::Failure (a segmentation larger than the image: "Probleme acces pixels hors
// limites"; an empty one, a window below 1, sizes that cannot be held: as EvaluateContrast).
template <typename Label>
double Contrast(GreyView grey, ImageView<Label> labels, int window, int threads = 0);

// The same criterion with its per-region table and maps as `options` asks (ContrastReport, contrast_report.h).
template <typename Label>
ContrastReport ContrastDetails(GreyView grey, ImageView<Label> labels, int window, const ContrastOptions& options);

}  // namespace korvane
