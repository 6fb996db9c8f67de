// The contrast criterion computed in a few passes over the image, whatever the number of regions and nearly
// whatever the window size. Internal to the library: the public operations (CritereKorvane and its siblings)
// call it after their own argument checks.
//
// Layout: the working maps are stored column by column (index x * H + y), which is the order in which the
// criterion visits the pixels of a region (x outer, y inner), so that the sums keep their exact order while
// the memory is read front to back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "criteria/contrast/large_buffer.h"

class ImageGris;

namespace korvane {

// Per-region tallies, indexed by label 0..K-1: largest grey level (-1 for an absent label), pixel count,
// boundary pixel count.
struct RegionTallies {
  std::vector<int> maxGrey;
  std::vector<int64_t> size;
  std::vector<int64_t> boundary;
  RegionTallies() = default;
  explicit RegionTallies(size_t K);
  void Merge(const RegionTallies& other);
};

// Per-pixel results of the window analysis, column-major, for a W x H label map.
struct WindowContrasts {
  int width = 0;
  int height = 0;
  // internal[i]: the largest |g(q) - g(p)| over the window cells q of p's own label (p itself included, so
  // never below 0); external[i]: the same over the cells of other labels, 0 when the window has none. The
  // window is w x w, reaching r = (w - 1) / 2 cells left and above and w - 1 - r right and below, clipped to
  // the image.
  LargeBuffer<uint8_t> internal;
  LargeBuffer<uint8_t> external;
  // Bit y of line x (word x * wordsPerLine + y / 64): the pixel is interior, that is away from the image frame
  // with its 3 x 3 neighbourhood inside its region; every other pixel is a boundary pixel.
  LargeBuffer<uint64_t> interiorBits;
  size_t wordsPerLine = 0;
  RegionTallies regions;
  bool Interior(int x, int y) const {
    return (interiorBits[static_cast<size_t>(x) * wordsPerLine + static_cast<size_t>(y) / 64] >> (y % 64)) & 1U;
  }
};

// Computes the window contrasts of a W x H image (W, H >= 1) from its column-major label map (labels 0..K-1)
// and grey levels, for a window size w >= 1, with `threads` worker threads (values below 1 count as 1). The
// result does not depend on the number of threads. Throws std::bad_alloc when its tables cannot be held.
WindowContrasts ComputeWindowContrasts(const uint8_t* labels, const uint8_t* grey, int W, int H, int w,
                                       int threads, int K = 256);
WindowContrasts ComputeWindowContrasts(const int32_t* labels, const uint8_t* grey, int W, int H, int w,
                                       int threads, int K);

// Internal contrast CI_j, external contrast CE_j and score C_j of every region, indexed by label.
struct RegionScores {
  std::vector<double> internal;
  std::vector<double> external;
  std::vector<double> score;
};

// The criterion from the window contrasts: per region j (labels 0..K-1), S_in sums internal / (V_j - 1) over
// the interior pixels, then over the boundary pixels, and S_out sums external / (V_j - 1) over the boundary
// pixels, each in column-major order, V_j being the region's largest grey level (regions with V_j <= 1 add
// nothing); the region scores are then weighted by size, summed in increasing label order. Returns the
// size-weighted mean of the region scores; fills `scores` when it is not null.
double KorvaneFromContrasts(const WindowContrasts& contrasts, const uint8_t* labels, int K,
                            RegionScores* scores = nullptr);
double KorvaneFromContrasts(const WindowContrasts& contrasts, const int32_t* labels, int K,
                            RegionScores* scores = nullptr);

// Grey levels of the original image, addressed row by row: row y (0 = top) starts at base + y * stride.
struct GreyRows {
  const unsigned char* base;
  size_t stride;
};

// The whole criterion on the segmentation S (W x H, W, H >= 1) and the grey levels of the W x H top-left part
// of the original image, for a window size w >= 1 (the caller has checked the sizes). When labelMapPath is not
// null, writes there the padded label map as a 24-bit BMP ((W + w - 1) x (H + w - 1), labels in the blue
// byte, padding at label 0, row padding bytes '0'), the same bytes as ImageCouleur::WriteBmp of that map; a file
// that cannot be created ends the process with the message of that writer. Returns the criterion's value.
double KorvaneFast(const ImageGris& segmentation, GreyRows grey, int w, const char* labelMapPath, int threads);

}  // namespace korvane
