#include <algorithm>
#include <atomic>
#include <numeric>
#include <type_traits>

#include <korvane/base/parallel_bands.h>
#include <korvane/criteria/contrast/region_windows.h>

namespace korvane {
namespace {

// Rows of a region's box handled together: bounds the scratch planes whatever the region's size.
constexpr int kStripRows = 128;
// Cells of the padded columns whose vertical extremes are found together (a chunk of a strip).
constexpr int64_t kChunkCells = int64_t{1} << 14;
// Windows up to this length along a line are combined offset by offset.
constexpr int kDirectLine = 24;
// Boxes whose widened area is at most this many cells go through the small-box path in one piece.
constexpr int64_t kSmallBoxCells = 64 * 64;
// Boxes handed to a worker at a time, in the order of the tiles (neighbours share cache lines).
constexpr size_t kBoxesPerTask = 16;

struct MaxOp {
  static constexpr uint8_t kNeutral = 0;
  static uint8_t Apply(uint8_t a, uint8_t b) { return a > b ? a : b; }
};
struct MinOp {
  static constexpr uint8_t kNeutral = 255;
  static uint8_t Apply(uint8_t a, uint8_t b) { return a < b ? a : b; }
};

// Running extreme (van Herk / Gil-Werman) over n items of `len` bytes each (item i at in + i * len, element-wise):
// out item k = Op over items k..k+L-1, for k = 0..n-L. Blocks of L items from item 0: a window is the end of one
// block (suffix) and the start of the next (prefix), three operations per element whatever L. Len is
// std::integral_constant<size_t, 1> for single bytes or size_t.
template <typename Op, typename Len>
void RunningExtreme(const uint8_t* in, int n, Len len, int L, uint8_t* pre, uint8_t* suf, uint8_t* out) {
  const size_t size = static_cast<size_t>(len);
  if (size == 1 && L <= kDirectLine) {
    // Along a line, short windows go offset by offset: L passes that the compiler vectorises, cheaper than the
    // three dependent passes of the blocks.
    const int count = n - L + 1;
    if (count <= 0) return;
    std::copy_n(in, count, out);
    for (int d = 1; d < L; ++d) {
      const uint8_t* src = in + d;
      for (int k = 0; k < count; ++k) out[k] = Op::Apply(out[k], src[k]);
    }
    return;
  }
  for (int start = 0; start < n; start += L) {
    const int end = std::min(n, start + L);
    std::copy_n(in + static_cast<size_t>(start) * size, size, pre + static_cast<size_t>(start) * size);
    for (int i = start + 1; i < end; ++i) {
      const uint8_t* x = in + static_cast<size_t>(i) * size;
      const uint8_t* p = pre + static_cast<size_t>(i - 1) * size;
      uint8_t* o = pre + static_cast<size_t>(i) * size;
      for (size_t e = 0; e < size; ++e) o[e] = Op::Apply(p[e], x[e]);
    }
    std::copy_n(in + static_cast<size_t>(end - 1) * size, size, suf + static_cast<size_t>(end - 1) * size);
    for (int i = end - 2; i >= start; --i) {
      const uint8_t* x = in + static_cast<size_t>(i) * size;
      const uint8_t* s = suf + static_cast<size_t>(i + 1) * size;
      uint8_t* o = suf + static_cast<size_t>(i) * size;
      for (size_t e = 0; e < size; ++e) o[e] = Op::Apply(s[e], x[e]);
    }
  }
  for (int k = 0; k + L <= n; ++k) {
    const uint8_t* s = suf + static_cast<size_t>(k) * size;
    const uint8_t* p = pre + static_cast<size_t>(k + L - 1) * size;
    uint8_t* o = out + static_cast<size_t>(k) * size;
    for (size_t e = 0; e < size; ++e) o[e] = Op::Apply(s[e], p[e]);
  }
}

using One = std::integral_constant<size_t, 1>;

// The grey levels of n cells split by region, without branches so that the loop runs in byte lanes: cells of
// `label` go to the own channels, the others to the other channels, each channel neutral where it gets nothing.
// The outputs overlap neither each other nor the inputs.
template <typename L>
void SplitByRegion(const L* __restrict cells, const uint8_t* __restrict levels, L label, int n,
                   uint8_t* __restrict ownMax, uint8_t* __restrict ownMin, uint8_t* __restrict otherMax,
                   uint8_t* __restrict otherMin) {
  for (int k = 0; k < n; ++k) {
    const uint8_t same = static_cast<uint8_t>(0 - static_cast<uint8_t>(cells[k] == label));
    const uint8_t v = levels[k];
    // MaxOp::kNeutral is 0, MinOp::kNeutral is 255.
    ownMax[k] = static_cast<uint8_t>(v & same);
    ownMin[k] = static_cast<uint8_t>(v | static_cast<uint8_t>(~same));
    otherMax[k] = static_cast<uint8_t>(v & static_cast<uint8_t>(~same));
    otherMin[k] = static_cast<uint8_t>(v | same);
  }
}

// The four extremes of a window: largest and smallest grey level among the cells of the pixel's own region and
// among the other cells (neutral values when there is none).
enum Channel { kOwnMax, kOwnMin, kOtherMax, kOtherMin, kChannels };

// Scratch of one worker, reused from region to region.
template <typename L>
class RegionWorker {
 public:
  RegionWorker(const L* labels, const uint8_t* grey, int W, int H, int w, WindowContrasts& out)
      : labels_(labels), grey_(grey), W_(W), H_(H), w_(w), r_((w - 1) / 2), out_(out) {}

  void Run(const RegionBox& box) {
    const int64_t paddedRows = int64_t{box.y1 - box.y0} + w_;
    const int64_t paddedColumns = int64_t{box.x1 - box.x0} + w_;
    if (w_ <= kDirectLine && paddedRows * paddedColumns <= kSmallBoxCells) {
      SmallBox(box.label, box.x0, box.x1, box.y0, box.y1);
      return;
    }
    for (int y0 = box.y0; y0 <= box.y1; y0 += kStripRows) {
      Strip(box.label, box.x0, box.x1, y0, std::min(box.y1, y0 + kStripRows - 1));
    }
  }

 private:
  // The whole box x0..x1, y0..y1 of region j at once, for small boxes and short windows. The padded box
  // (columns x0 - r .. x1 + rr, rows y0 - r .. y1 + rr, P rows a column) is split into four planes laid end to end
  // in one array, every one a largest value: the minima are kept as largest complements (~g), so that 0 is
  // neutral everywhere, out of the image included. Both passes then run along the whole array at fixed offsets
  // (1 down a column, P across to the next column); what a window picks up beyond its column or plane lands only
  // in entries that are never read.
  void SmallBox(int j, int x0, int x1, int y0, int y1) {
    const int rows = y1 - y0 + 1;
    const int columns = x1 - x0 + 1;
    const int P = rows + w_ - 1;
    const int C = columns + w_ - 1;
    const size_t plane = static_cast<size_t>(P) * static_cast<size_t>(C);
    const size_t n = kChannels * plane;
    split_.resize(n);
    vertical_[0].resize(n);
    result_[0].resize(n);
    uint8_t* split = split_.data();
    for (int c = 0; c < C; ++c) {
      SplitColumn(j, x0 - r_ + c, y0 - r_, P, split + static_cast<size_t>(c) * P, plane);
    }
    ExtremeAtOffsets(split, n, w_, 1, vertical_[0].data());
    ExtremeAtOffsets(vertical_[0].data(), n - static_cast<size_t>(w_ - 1), w_, static_cast<size_t>(P),
                     result_[0].data());
    const uint8_t* result = result_[0].data();
    for (int c = 0; c < columns; ++c) {
      const size_t at = static_cast<size_t>(c) * P;
      StoreColumn(j, x0 + c, y0, rows, result + at, result + plane + at, result + 2 * plane + at,
                  result + 3 * plane + at);
    }
  }

  // Column x, rows top..top+P-1, split into the four planes of SmallBox (plane k at out + k * plane).
  void SplitColumn(int j, int x, int top, int P, uint8_t* out, size_t plane) {
    uint8_t* ownMax = out;
    uint8_t* ownLow = out + plane;
    uint8_t* otherMax = out + 2 * plane;
    uint8_t* otherLow = out + 3 * plane;
    if (x < 0 || x >= W_) {
      for (uint8_t* v : {ownMax, ownLow, otherMax, otherLow}) std::fill_n(v, P, 0);
      return;
    }
    const int first = std::max(0, -top);
    const int last = std::min(P, H_ - top);  // exclusive
    for (uint8_t* v : {ownMax, ownLow, otherMax, otherLow}) {
      std::fill_n(v, first, 0);
      std::fill(v + last, v + P, 0);
    }
    const L* lab = labels_ + static_cast<size_t>(x) * H_ + top;
    const uint8_t* g = grey_ + static_cast<size_t>(x) * H_ + top;
    const L label = static_cast<L>(j);
    for (int k = first; k < last; ++k) {
      const uint8_t same = static_cast<uint8_t>(0 - static_cast<uint8_t>(lab[k] == label));
      const uint8_t v = g[k];
      const uint8_t low = static_cast<uint8_t>(~v);
      ownMax[k] = static_cast<uint8_t>(v & same);
      ownLow[k] = static_cast<uint8_t>(low & same);
      otherMax[k] = static_cast<uint8_t>(v & ~same);
      otherLow[k] = static_cast<uint8_t>(low & ~same);
    }
  }

  // out[k] = the largest of in[k + d * step], d = 0..length-1, for k = 0..n - 1 - (length - 1) * step (nothing when n
  // is shorter): `length` passes along the array that the compiler vectorises.
  static void ExtremeAtOffsets(const uint8_t* __restrict in, size_t n, int length, size_t step,
                               uint8_t* __restrict out) {
    const size_t reach = static_cast<size_t>(length - 1) * step;
    if (n <= reach) return;
    const size_t count = n - reach;
    std::copy_n(in, count, out);
    for (int d = 1; d < length; ++d) {
      const uint8_t* src = in + static_cast<size_t>(d) * step;
      for (size_t k = 0; k < count; ++k) out[k] = std::max(out[k], src[k]);
    }
  }

  // The contrasts of the pixels of region j among the pixels y0..y0+rows-1 of column x, from their windows'
  // extremes (own largest, own complemented smallest, other largest, other complemented smallest).
  void StoreColumn(int j, int x, int y0, int rows, const uint8_t* ownMax, const uint8_t* ownLow,
                   const uint8_t* otherMax, const uint8_t* otherLow) {
    const size_t base = static_cast<size_t>(x) * H_ + static_cast<size_t>(y0);
    const L* lab = labels_ + base;
    const uint8_t* g = grey_ + base;
    uint8_t* outInternal = out_.InternalColumn(x) + y0;
    uint8_t* outExternal = out_.ExternalColumn(x) + y0;
    const L label = static_cast<L>(j);
    for (int k = 0; k < rows; ++k) {
      if (lab[k] != label) continue;
      const uint8_t v = g[k];
      const uint8_t ownMin = static_cast<uint8_t>(~ownLow[k]);
      const uint8_t otherMin = static_cast<uint8_t>(~otherLow[k]);
      outInternal[k] = std::max(static_cast<uint8_t>(ownMax[k] - v), static_cast<uint8_t>(v - ownMin));
      // Saturated: a window without other cells holds 0 in both other planes, and gives 0.
      outExternal[k] =
          std::max(static_cast<uint8_t>(std::max(otherMax[k], v) - v), static_cast<uint8_t>(v - std::min(otherMin, v)));
    }
  }

  // Rows y0..y1 of the box columns x0..x1 of region j. The vertical pass takes a chunk of padded columns at a
  // time laid end to end in one array, so that it runs in long loops however narrow or short the box: a window
  // along that array that starts in the first `rows` entries of a padded column stays inside that column, and
  // only those entries are kept.
  void Strip(int j, int x0, int x1, int y0, int y1) {
    const int rows = y1 - y0 + 1;
    const int paddedRows = rows + w_ - 1;    // rows y0 - r .. y1 + rr
    const int paddedColumns = x1 - x0 + w_;  // columns x0 - r .. x1 + rr
    const size_t length = static_cast<size_t>(paddedRows);
    const size_t plane = static_cast<size_t>(paddedColumns) * static_cast<size_t>(rows);
    const int perChunk = static_cast<int>(std::clamp<int64_t>(kChunkCells / paddedRows, 1, paddedColumns));
    const size_t chunk = static_cast<size_t>(perChunk) * length;
    for (auto& v : planes_) v.resize(plane);
    for (auto& v : column_) v.resize(chunk);
    for (auto& v : vertical_) v.resize(chunk);
    pre_.resize(std::max(plane, chunk));
    suf_.resize(pre_.size());
    for (int c0 = 0; c0 < paddedColumns; c0 += perChunk) {
      const int count = std::min(perChunk, paddedColumns - c0);
      for (int c = 0; c < count; ++c) {
        const int x = x0 - r_ + c0 + c;
        const size_t at = static_cast<size_t>(c) * length;
        if (x < 0 || x >= W_) {
          Neutral(at, paddedRows);
        } else {
          Mask(j, x, y0 - r_, paddedRows, at);
        }
      }
      const int n = static_cast<int>(static_cast<size_t>(count) * length);
      for (int ch = 0; ch < kChannels; ++ch) {
        if (ch == kOwnMax || ch == kOtherMax) {
          RunningExtreme<MaxOp>(column_[ch].data(), n, One{}, w_, pre_.data(), suf_.data(), vertical_[ch].data());
        } else {
          RunningExtreme<MinOp>(column_[ch].data(), n, One{}, w_, pre_.data(), suf_.data(), vertical_[ch].data());
        }
        for (int c = 0; c < count; ++c) {
          std::copy_n(vertical_[ch].data() + static_cast<size_t>(c) * length, rows,
                      planes_[ch].data() + static_cast<size_t>(c0 + c) * static_cast<size_t>(rows));
        }
      }
    }
    // Horizontal pass: the columns' extremes over the window's columns, whole columns at a time.
    const size_t columns = static_cast<size_t>(rows);
    for (int ch = 0; ch < kChannels; ++ch) {
      result_[ch].resize(static_cast<size_t>(x1 - x0 + 1) * rows);
      if (ch == kOwnMax || ch == kOtherMax) {
        RunningExtreme<MaxOp>(planes_[ch].data(), paddedColumns, columns, w_, pre_.data(), suf_.data(),
                              result_[ch].data());
      } else {
        RunningExtreme<MinOp>(planes_[ch].data(), paddedColumns, columns, w_, pre_.data(), suf_.data(),
                              result_[ch].data());
      }
    }
    Store(j, x0, x1, y0, y1);
  }

  // Fills the split channels of the padded column at `at` with their neutral values: a column outside the image.
  void Neutral(size_t at, int count) {
    for (int ch = 0; ch < kChannels; ++ch) {
      const uint8_t value = ch == kOwnMax || ch == kOtherMax ? MaxOp::kNeutral : MinOp::kNeutral;
      std::fill_n(column_[ch].data() + at, count, value);
    }
  }

  // The grey levels of column x, rows top..top+count-1, split by region: cells of j feed the own channels, the
  // others the other channels, and cells outside the image neither.
  void Mask(int j, int x, int top, int count, size_t at) {
    const L* lab = labels_ + static_cast<size_t>(x) * H_;
    const uint8_t* g = grey_ + static_cast<size_t>(x) * H_;
    uint8_t* ownMax = column_[kOwnMax].data() + at;
    uint8_t* ownMin = column_[kOwnMin].data() + at;
    uint8_t* otherMax = column_[kOtherMax].data() + at;
    uint8_t* otherMin = column_[kOtherMin].data() + at;
    const int first = std::max(0, -top);
    const int last = std::min(count, H_ - top);  // exclusive
    for (uint8_t* v : {ownMax, otherMax}) {
      std::fill_n(v, first, MaxOp::kNeutral);
      std::fill(v + last, v + count, MaxOp::kNeutral);
    }
    for (uint8_t* v : {ownMin, otherMin}) {
      std::fill_n(v, first, MinOp::kNeutral);
      std::fill(v + last, v + count, MinOp::kNeutral);
    }
    SplitByRegion(lab + top + first, g + top + first, static_cast<L>(j), last - first, ownMax + first, ownMin + first,
                  otherMax + first, otherMin + first);
  }

  // The contrasts of the region's pixels in the strip: towards the extremes of their own cells (never empty:
  // the pixel itself) and of the other cells (0 when the window has none).
  void Store(int j, int x0, int x1, int y0, int y1) {
    const int rows = y1 - y0 + 1;
    internal_.resize(static_cast<size_t>(rows));
    external_.resize(static_cast<size_t>(rows));
    uint8_t* internal = internal_.data();
    uint8_t* external = external_.data();
    for (int x = x0; x <= x1; ++x) {
      const size_t base = static_cast<size_t>(x) * H_ + static_cast<size_t>(y0);
      const size_t at = static_cast<size_t>(x - x0) * static_cast<size_t>(rows);
      const L* lab = labels_ + base;
      const uint8_t* g = grey_ + base;
      // Every row of the column first (byte lanes), then only the region's pixels are stored.
      const uint8_t* ownMax = result_[kOwnMax].data() + at;
      const uint8_t* ownMin = result_[kOwnMin].data() + at;
      for (int k = 0; k < rows; ++k) {
        internal[k] = std::max(static_cast<uint8_t>(ownMax[k] - g[k]), static_cast<uint8_t>(g[k] - ownMin[k]));
      }
      const uint8_t* otherMax = result_[kOtherMax].data() + at;
      const uint8_t* otherMin = result_[kOtherMin].data() + at;
      for (int k = 0; k < rows; ++k) {
        // Saturated differences: the neutral extremes of a window without other cells give 0.
        const uint8_t above = static_cast<uint8_t>(std::max(otherMax[k], g[k]) - g[k]);
        const uint8_t below = static_cast<uint8_t>(g[k] - std::min(otherMin[k], g[k]));
        external[k] = std::max(above, below);
      }
      uint8_t* outInternal = out_.InternalColumn(x) + y0;
      uint8_t* outExternal = out_.ExternalColumn(x) + y0;
      for (int k = 0; k < rows; ++k) {
        if (lab[k] != static_cast<L>(j)) continue;
        outInternal[k] = internal[k];
        outExternal[k] = external[k];
      }
    }
  }

  const L* labels_;
  const uint8_t* grey_;
  int W_, H_, w_, r_;
  WindowContrasts& out_;
  // Split cells and their vertical extremes of a chunk of padded columns, then the strip's planes and results.
  std::vector<uint8_t> column_[kChannels], vertical_[kChannels], planes_[kChannels], result_[kChannels];
  std::vector<uint8_t> pre_, suf_;
  std::vector<uint8_t> internal_, external_;  // Store's contrasts of one column of a strip
  std::vector<uint8_t> split_;                // SmallBox's four planes
};
// The boxes in their order (tile after tile), kBoxesPerTask at a time to whichever worker is free: a box is at
// most a tile widened by the window, so the workers finish nearly together.
template <typename L>
void ContrastsByRegion(const L* labels, const uint8_t* grey, int W, int H, int w, const std::vector<RegionBox>& boxes,
                       int threads, WindowContrasts& out) {
  const size_t tasks = (boxes.size() + kBoxesPerTask - 1) / kBoxesPerTask;
  std::atomic<size_t> next{0};
  ForEachBand(threads, threads, [&](int, int, int) {
    RegionWorker<L> worker(labels, grey, W, H, w, out);
    for (size_t task = next++; task < tasks; task = next++) {
      const size_t end = std::min(boxes.size(), (task + 1) * kBoxesPerTask);
      for (size_t k = task * kBoxesPerTask; k < end; ++k) worker.Run(boxes[k]);
    }
  });
}

}  // namespace
void RegionWindowContrasts(const uint8_t* labels, const uint8_t* grey, int W, int H, int w,
                           const std::vector<RegionBox>& boxes, int threads, WindowContrasts& out) {
  ContrastsByRegion(labels, grey, W, H, w, boxes, threads, out);
}

void RegionWindowContrasts(const uint16_t* labels, const uint8_t* grey, int W, int H, int w,
                           const std::vector<RegionBox>& boxes, int threads, WindowContrasts& out) {
  ContrastsByRegion(labels, grey, W, H, w, boxes, threads, out);
}

void RegionWindowContrasts(const int32_t* labels, const uint8_t* grey, int W, int H, int w,
                           const std::vector<RegionBox>& boxes, int threads, WindowContrasts& out) {
  ContrastsByRegion(labels, grey, W, H, w, boxes, threads, out);
}

}  // namespace korvane
