// The contrast criterion of 8-bit labels held by the caller: the tool's own computation (labels ranked over 256
// levels, 8-bit working maps), without ImageGris copies and without the label map file.
#pragma once

#include <cstddef>
#include <cstdint>

namespace korvane {

// A building block kept for the programs that call it: korvane::Contrast (contrast.h) takes 8-bit labels the same
// way and is the entry point to use.
// The value of EvaluateContrast (and of the tool) for the W x H segmentation `labels` (row y at labels + y *
// labelStride) over the grey levels `grey` (row y at grey + y * greyStride), window w; strides in bytes. Working
// memory: two W x H byte maps plus the window contrasts of a strip, as in the tool. Same refusals as EvaluateContrast.
// threads 0: the library's default. No file, no console output, no process-wide state.
double EvaluateByteLabelContrast(const uint8_t* grey, ptrdiff_t greyStride, const uint8_t* labels,
                                 ptrdiff_t labelStride, int W, int H, int w, int threads = 0);

}  // namespace korvane
