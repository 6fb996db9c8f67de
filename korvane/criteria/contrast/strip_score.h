// The contrast criterion from a window analysis run strip by strip of columns, in little working memory.
//
// A region's sums take its interior pixels column after column from the left, then its boundary pixels in the
// same order. So each strip's interior pixels are added to their regions' sums as soon as the strip is analysed,
// and only the boundary pixels keep their label and two maxima until every interior pixel is in. Beside the label
// and grey maps, the working memory is then one strip's maps and the boundary pixels' data, instead of two
// whole-image maps and the interior bits.
#pragma once

#include <cstdint>

#include <korvane/criteria/contrast/ordered_score.h>
#include <korvane/criteria/contrast/window_contrasts.h>

namespace korvane {

// What KorvaneByStrips fills besides the value; every pointer may be null.
struct StripOutputs {
  RegionTallies* tallies = nullptr;  // sizes, boundary counts and largest grey levels of the regions
  RegionScores* scores = nullptr;    // CI_j, CE_j and C_j of the regions
  uint8_t* internalMap = nullptr;    // row-major W x H: every pixel's internal maximum
  uint8_t* externalMap = nullptr;    // row-major W x H: every pixel's external maximum
  int stripColumns = 0;              // columns of a strip; 0: chosen from the image's height and the window
};

// The criterion of the W x H image from its column-major labels 0..K-1 (all present) and grey levels, window w,
// on `threads` threads: the bits of KorvaneFromContrasts over ComputeWindowContrasts, whatever the strips and
// threads. Throws std::bad_alloc when its tables cannot be held.
double KorvaneByStrips(const uint8_t* labels, const uint8_t* grey, int W, int H, int w, int K, int threads,
                       const StripOutputs& outputs = {});
double KorvaneByStrips(const uint16_t* labels, const uint8_t* grey, int W, int H, int w, int K, int threads,
                       const StripOutputs& outputs = {});
double KorvaneByStrips(const int32_t* labels, const uint8_t* grey, int W, int H, int w, int K, int threads,
                       const StripOutputs& outputs = {});

// The strip width KorvaneByStrips takes by default: about a million pixels, and wide enough that the columns a
// band of a strip reads beyond its own (the window's reach) stay a small share of it.
int DefaultStripColumns(int W, int H, int w, int threads);

}  // namespace korvane
