// The contrast criterion on integer label arrays held by the caller, with any number of regions, and with its
// per-region table and per-pixel maps on request. Nothing is written to disk or to the console.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <korvane/criteria/contrast/label_types.h>

namespace korvane {

// One region, in label order (renumbered label 0, 1, ...: decreasing pixel count, ties to the lower label value).
struct ContrastRegion {
  int64_t label;     // the caller's label value
  int64_t pixels;    // A_j, the region's pixel count
  int64_t boundary;  // B_j, its boundary pixel count
  int maxGrey;       // V_j, its largest grey level
  double internal;   // CI_j, internal contrast
  double external;   // CE_j, external contrast
  double score;      // C_j
};

struct ContrastOptions {
  bool regions = false;   // fill ContrastReport::regions
  bool maps = false;      // fill the two contrast maps (row-major W x H bytes: m_in and m_out per pixel)
  bool labelMap = false;  // fill paddedLabels: the padded label map that toto.bmp holds, row-major
                          // (W+w-1) x (H+w-1), the renumbered labels (0 = most frequent), padding label 0
  int threads = 0;        // 0: the library's default
};

struct ContrastReport {
  double value = 0;                     // bit-identical to what the tool prints for the same pixels
  std::vector<ContrastRegion> regions;  // sorted by renumbered label, that is by decreasing size
  // Per pixel, row-major: the largest |g(q) - g(p)| over the window cells q of p's own region (internalMap) and
  // of other regions (externalMap, 0 when the window holds no other region), before the division by V_j - 1.
  std::vector<uint8_t> internalMap, externalMap;
  std::vector<int32_t> paddedLabels;
  int paddedWidth = 0, paddedHeight = 0;  // set when paddedLabels is filled
};

// The function under korvane::Contrast and korvane::ContrastDetails (contrast.h), on pointers and strides: a core
// call like them, so that every refusal below is a korvane::Failure on any thread, and data missing for a positive
// size is refused ("EvaluateContrast: grey has no data for its pixels (W x H)").
// The criterion of the W x H segmentation `labels` over the W x H grey levels `grey` with window size w.
// grey: row y at grey + y * greyStride. labels: row y at labels + y * labelStride (strides in elements), of any
// integer type, read in place (never copied to a wider type). Labels are renumbered by decreasing pixel count,
// ties to the lower label value (for 8-bit labels exactly the tool's renumbering), and regions are summed in that
// order; every label type gives the same bits for the same values. The renumbered map takes 1, 2 or 4 bytes a
// pixel as the region count needs. Each input is read in a few passes and never again once the working maps
// hold it, so that another thread writing into the caller's arrays meanwhile changes at most the value (or ends
// the call with the refusal below), never reads or writes out of bounds. No file written, no console output, no
// process-wide state touched (not even std::cout's precision). Refusals:
// - W or H below 1: "CritereKorvane: segmentation vide...";
// - w below 1: "Probleme acces pixels hors limites";
// - a padded side beyond the int range, or tables that cannot be held: "Pas assez de memoire pour (%d x %d)"
//   with the padded plane's row length and height;
// - more than 2^31 - 1 distinct labels: "EvaluateContrast: plus de 2147483647 regions...";
// - a label found in the renumbering pass that the counting pass did not see (the caller's labels changed
//   during the call): "EvaluateContrast: etiquettes modifiees pendant l'evaluation...".
// uint64 labels above the int64 range are ranked as unsigned values; ContrastRegion::label shows them wrapped.
#define KORVANE_EVALUATE_CONTRAST(T)                                                                                 \
  ContrastReport EvaluateContrast(const uint8_t* grey, ptrdiff_t greyStride, const T* labels, ptrdiff_t labelStride, \
                                  int W, int H, int w, const ContrastOptions& options = {});
KORVANE_FOR_EACH_LABEL_TYPE(KORVANE_EVALUATE_CONTRAST)
#undef KORVANE_EVALUATE_CONTRAST

}  // namespace korvane
