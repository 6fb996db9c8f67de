// The window analysis of the contrast criterion: for every pixel, its largest contrast towards the pixels of its
// own region and of other regions inside its window, whether it is interior, and the per-region tallies.
//
// Layout: the working maps are stored column by column (index x * H + y), which is the order in which the
// criterion visits the pixels of a region (x outer, y inner), so that the sums keep their exact order while
// the memory is read front to back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <korvane/base/large_buffer.h>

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
// The strategy picks how the contrasts of windows that hold several regions are found: line by line from the
// label runs of each line of the window (kLines: cost grows with w), or region by region (kRegions: running
// extremes over each region's box, cost nearly independent of w, paying when the regions are compact). kAuto
// chooses from the regions' boxes. Every strategy gives the same bytes.
enum class WindowStrategy { kAuto, kLines, kRegions };
WindowContrasts ComputeWindowContrasts(const uint8_t* labels, const uint8_t* grey, int W, int H, int w, int threads,
                                       int K = 256, WindowStrategy strategy = WindowStrategy::kAuto);
WindowContrasts ComputeWindowContrasts(const uint16_t* labels, const uint8_t* grey, int W, int H, int w, int threads,
                                       int K, WindowStrategy strategy = WindowStrategy::kAuto);
WindowContrasts ComputeWindowContrasts(const int32_t* labels, const uint8_t* grey, int W, int H, int w, int threads,
                                       int K, WindowStrategy strategy = WindowStrategy::kAuto);

}  // namespace korvane
