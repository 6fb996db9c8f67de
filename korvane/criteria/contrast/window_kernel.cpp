#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include <korvane/criteria/contrast/window_kernel.h>

// The kernel's helpers pass vectors wider than the generic instruction set's registers; they are internal to this
// file and inlined, so the calling convention of such vectors never matters.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace korvane {
namespace {

namespace plain {
#include <korvane/criteria/contrast/window_kernel_lanes.inc>
}  // namespace plain

#if defined(__x86_64__) && defined(__GNUC__)
#define KORVANE_KERNEL_X86 1
#pragma GCC push_options
#pragma GCC target("avx2")
namespace avx2 {
#include <korvane/criteria/contrast/window_kernel_lanes.inc>
}  // namespace avx2
#pragma GCC pop_options
#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw")
namespace avx512 {
#include <korvane/criteria/contrast/window_kernel_lanes.inc>
}  // namespace avx512
#pragma GCC pop_options
#endif

constexpr int kLanes = plain::kLanes;

using BlockKernel = plain::Kernel;

BlockKernel KernelFor(KernelIsa isa, int planes) {
#ifdef KORVANE_KERNEL_X86
  if (isa == KernelIsa::kAvx512) return avx512::KernelOfPlanes(planes);
  if (isa == KernelIsa::kAvx2) return avx2::KernelOfPlanes(planes);
#endif
  (void)isa;
  return plain::KernelOfPlanes(planes);
}

// The cells of a column from row `top` on, `rows` of them, rows outside 0..H-1 replaced by the nearest pixel of
// the column: a block's window cells near the column's ends.
void ClampedRows(const uint8_t* column, int H, int top, int rows, uint8_t* out) {
  const int above = std::clamp(-top, 0, rows);
  const int inside = std::clamp(H - std::max(top, 0), 0, rows - above);
  std::memset(out, column[0], static_cast<size_t>(above));
  std::memcpy(out + above, column + std::max(top, 0), static_cast<size_t>(inside));
  std::memset(out + above + inside, column[H - 1], static_cast<size_t>(rows - above - inside));
}

// The blocks of the columns of a band, with their pointer tables and the padded rows of the blocks at the
// columns' ends.
class BandBlocks {
 public:
  BandBlocks(const LabelPlanes& labels, const uint8_t* grey, int W, int H, int w, OffsetScratch& scratch)
      : labels_(labels), grey_(grey), W_(W), H_(H), w_(w), r_((w - 1) / 2), scratch_(scratch) {
    const size_t cells = static_cast<size_t>(kLanes + w) * static_cast<size_t>(w);
    scratch_.labels.resize(cells * static_cast<size_t>(labels.count));
    scratch_.grey.resize(cells);
    labelRows_.resize(static_cast<size_t>(w) * static_cast<size_t>(labels.count));
    greyRows_.resize(static_cast<size_t>(w));
  }

  void Column(int x, BlockKernel kernel, uint8_t* internal, uint8_t* external) {
    for (int y0 = 0; y0 < H_; y0 += kLanes) {
      // A block whose window rows stay inside the column reads them in place.
      const bool inPlace = y0 - r_ >= 0 && int64_t{y0} + kLanes + (w_ - 1 - r_) <= H_;
      for (int a = 0; a < w_; ++a) {
        // Beyond the image's sides, the side column: its cells are in the window already.
        const int64_t source = std::clamp<int64_t>(int64_t{x} - r_ + a, 0, W_ - 1);
        const size_t start = static_cast<size_t>(source) * static_cast<size_t>(H_);
        greyRows_[static_cast<size_t>(a)] = Rows(grey_ + start, y0, inPlace, scratch_.grey.data(), a);
        for (int p = 0; p < labels_.count; ++p) {
          const size_t slot = static_cast<size_t>(p * w_ + a);
          labelRows_[slot] = Rows(labels_.plane[p] + start, y0, inPlace, scratch_.labels.data(), p * w_ + a);
        }
      }
      if (H_ - y0 >= kLanes) {
        kernel(labelRows_.data(), greyRows_.data(), w_, r_, internal + y0, external + y0);
      } else {
        uint8_t lastIn[kLanes], lastEx[kLanes];
        kernel(labelRows_.data(), greyRows_.data(), w_, r_, lastIn, lastEx);
        std::memcpy(internal + y0, lastIn, static_cast<size_t>(H_ - y0));
        std::memcpy(external + y0, lastEx, static_cast<size_t>(H_ - y0));
      }
    }
  }

 private:
  // The window rows of the block at y0 in `column`: in place, or copied with the column's ends repeated into
  // slot `slot` of `padded`.
  const uint8_t* Rows(const uint8_t* column, int y0, bool inPlace, uint8_t* padded, int slot) const {
    if (inPlace) return column + (y0 - r_);
    const int span = kLanes + w_;
    uint8_t* rows = padded + static_cast<size_t>(slot) * static_cast<size_t>(span);
    ClampedRows(column, H_, y0 - r_, span, rows);
    return rows;
  }

  LabelPlanes labels_;
  const uint8_t* grey_;
  int W_, H_, w_, r_;
  OffsetScratch& scratch_;
  std::vector<const uint8_t*> labelRows_, greyRows_;
};

}  // namespace

bool KernelIsaSupported(KernelIsa isa) {
#ifdef KORVANE_KERNEL_X86
  if (isa == KernelIsa::kAvx512) return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
  if (isa == KernelIsa::kAvx2) return __builtin_cpu_supports("avx2");
#endif
  return isa == KernelIsa::kPlain;
}

KernelIsa BestKernelIsa() {
  static const KernelIsa best = KernelIsaSupported(KernelIsa::kAvx512) ? KernelIsa::kAvx512
                                : KernelIsaSupported(KernelIsa::kAvx2) ? KernelIsa::kAvx2
                                                                       : KernelIsa::kPlain;
  return best;
}

int PlanesFor(int64_t K) {
  int planes = 1;
  while (planes < 4 && K > (int64_t{1} << (8 * planes))) ++planes;
  return planes;
}

void OffsetWindowMaxima(const LabelPlanes& labels, const uint8_t* grey, int W, int H, int w, int x0, int x1,
                        uint8_t* internal, uint8_t* external, OffsetScratch& scratch, KernelIsa isa) {
  if (x0 >= x1) return;
  if (!KernelIsaSupported(isa)) isa = KernelIsa::kPlain;
  const BlockKernel kernel = KernelFor(isa, labels.count);
  BandBlocks blocks(labels, grey, W, H, w, scratch);
  for (int x = x0; x < x1; ++x) {
    const size_t out = static_cast<size_t>(x - x0) * static_cast<size_t>(H);
    blocks.Column(x, kernel, internal + out, external + out);
  }
}

void OffsetWindowMaxima(const uint8_t* labels, const uint8_t* grey, int W, int H, int w, int x0, int x1,
                        uint8_t* internal, uint8_t* external, OffsetScratch& scratch, KernelIsa isa) {
  LabelPlanes planes;
  planes.plane[0] = labels;
  planes.count = 1;
  OffsetWindowMaxima(planes, grey, W, H, w, x0, x1, internal, external, scratch, isa);
}

}  // namespace korvane
