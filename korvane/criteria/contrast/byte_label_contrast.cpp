#include <korvane/criteria/contrast/byte_label_contrast.h>
#include <korvane/criteria/contrast/contrast_report.h>

namespace korvane {

// 8-bit labels take the same evaluation as every other label type: ranked over their 256 levels into an 8-bit
// working map, read once each pass and checked where they index a table.
double EvaluateByteLabelContrast(const uint8_t* grey, ptrdiff_t greyStride, const uint8_t* labels,
                                 ptrdiff_t labelStride, int W, int H, int w, int threads) {
  ContrastOptions options;
  options.threads = threads;
  return EvaluateContrast(grey, greyStride, labels, labelStride, W, H, w, options).value;
}

}  // namespace korvane
