// The window analysis of the contrast criterion: for every pixel, its largest contrast towards the pixels of its
// own region and of other regions inside its window, whether it is interior, and the per-region tallies.
//
// Layout: the working maps are stored column by column (index x * H + y), which is the order in which the
// criterion visits the pixels of a region (x outer, y inner), so that the sums keep their exact order while
// the memory is read front to back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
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

// Per-pixel results of the window analysis, column-major, for a W x H label map: of the whole image, or of one
// strip of its columns (firstColumn .. firstColumn + columns - 1) for a caller that consumes them strip by strip.
struct WindowContrasts {
  int width = 0;
  int height = 0;
  int firstColumn = 0;  // the maps' first column
  int columns = 0;      // the columns the maps hold
  // internal[i]: the largest |g(q) - g(p)| over the window cells q of p's own label (p itself included, so
  // never below 0); external[i]: the same over the cells of other labels, 0 when the window has none. The
  // window is w x w, reaching r = (w - 1) / 2 cells left and above and w - 1 - r right and below, clipped to
  // the image.
  LargeBuffer<uint8_t> internal;
  LargeBuffer<uint8_t> external;
  // Column x of the two maps (firstColumn <= x < firstColumn + columns).
  uint8_t* InternalColumn(int x) { return internal.data() + ColumnOffset(x); }
  uint8_t* ExternalColumn(int x) { return external.data() + ColumnOffset(x); }
  const uint8_t* InternalColumn(int x) const { return internal.data() + ColumnOffset(x); }
  const uint8_t* ExternalColumn(int x) const { return external.data() + ColumnOffset(x); }
  // Bit y of line x (word (x - firstColumn) * wordsPerLine + y / 64), for the columns the maps hold: the pixel is
  // interior, that is away from the image frame with its 3 x 3 neighbourhood inside its region; every other pixel
  // is a boundary pixel. Bits beyond the column's height are 0.
  LargeBuffer<uint64_t> interiorBits;
  size_t wordsPerLine = 0;
  RegionTallies regions;
  uint64_t* InteriorColumn(int x) { return interiorBits.data() + BitsOffset(x); }
  const uint64_t* InteriorColumn(int x) const { return interiorBits.data() + BitsOffset(x); }
  bool Interior(int x, int y) const { return (InteriorColumn(x)[y / 64] >> (y % 64)) & 1U; }

 private:
  size_t ColumnOffset(int x) const { return static_cast<size_t>(x - firstColumn) * static_cast<size_t>(height); }
  size_t BitsOffset(int x) const { return static_cast<size_t>(x - firstColumn) * wordsPerLine; }
};

// Computes the window contrasts of a W x H image (W, H >= 1) from its column-major label map (labels 0..K-1)
// and grey levels, for a window size w >= 1, with `threads` worker threads (values below 1 count as 1). The
// result does not depend on the number of threads. Throws std::bad_alloc when its tables cannot be held.
// The strategy picks how the contrasts of windows that hold several regions are found: line by line from the
// label runs of each line of the window (kLines: cost grows with w), or region by region (kRegions: running
// extremes over each region's box, cost nearly independent of w, paying when the regions are compact). kAuto
// chooses from the regions' boxes. kOffsets visits every cell offset
// of the window on many pixels per instruction: its cost grows with w * w but is the least for small
// windows, which kAuto then takes. Every strategy gives the same bytes.
enum class WindowStrategy { kAuto, kLines, kRegions, kOffsets };
WindowContrasts ComputeWindowContrasts(const uint8_t* labels, const uint8_t* grey, int W, int H, int w, int threads,
                                       int K = 256, WindowStrategy strategy = WindowStrategy::kAuto);
WindowContrasts ComputeWindowContrasts(const uint16_t* labels, const uint8_t* grey, int W, int H, int w, int threads,
                                       int K, WindowStrategy strategy = WindowStrategy::kAuto);
WindowContrasts ComputeWindowContrasts(const int32_t* labels, const uint8_t* grey, int W, int H, int w, int threads,
                                       int K, WindowStrategy strategy = WindowStrategy::kAuto);

// The same analysis strip by strip of columns from the left, strips of `stripColumns` columns (the last one
// narrower): each strip's maps replace the previous strip's in one WindowContrasts, which is handed to
// consume(contrasts) before the next strip is analysed, with the strip's interior bits. Returns the whole image's
// tallies. The maps and bits are those of ComputeWindowContrasts, whatever the strips and threads; working memory:
// one strip's maps and bits.
using StripConsumer = std::function<void(const WindowContrasts&)>;
RegionTallies ForEachWindowStrip(const uint8_t* labels, const uint8_t* grey, int W, int H, int w, int threads, int K,
                                 int stripColumns, const StripConsumer& consume);
RegionTallies ForEachWindowStrip(const uint16_t* labels, const uint8_t* grey, int W, int H, int w, int threads, int K,
                                 int stripColumns, const StripConsumer& consume);
RegionTallies ForEachWindowStrip(const int32_t* labels, const uint8_t* grey, int W, int H, int w, int threads, int K,
                                 int stripColumns, const StripConsumer& consume);

}  // namespace korvane
