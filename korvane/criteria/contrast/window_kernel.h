// The window maxima of byte label maps cell offset by cell offset, on many pixels per instruction.
//
// For every offset (dx, dy) of the window, a whole block of pixels of a column compares its labels and grey levels
// with those of the cells at that offset: the contrast |g(q) - g(p)| goes to the running internal maximum where
// the labels agree and to the external one where they differ. The columns are padded by repeating their first and
// last pixels, and the columns beyond the image's sides are the side columns repeated: a cell outside the image is
// then a copy of a cell of the same window inside it, which leaves both maxima unchanged. The maxima are integers,
// so every instruction set gives the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace korvane {

// The instruction sets the kernel is compiled for: kPlain runs on any processor (the compiler's generic code).
enum class KernelIsa { kPlain, kAvx2, kAvx512 };

// Whether this processor runs `isa`; the best of them is BestKernelIsa().
bool KernelIsaSupported(KernelIsa isa);
KernelIsa BestKernelIsa();

// Padded copies of the columns a band of columns reads; kept between calls.
struct OffsetScratch {
  std::vector<uint8_t> labels, grey;
};

// A column-major label map as byte planes: plane p (p < count, count 1..4) holds byte p of every label, so that two
// labels are equal when their bytes are in every plane.
struct LabelPlanes {
  const uint8_t* plane[4] = {};
  int count = 1;
};

// The planes that labels 0..K-1 need.
int PlanesFor(int64_t K);

// The internal and external window maxima of the columns x0..x1-1 of a W x H image (W, H >= 1) from its
// column-major labels and grey levels, window w >= 1 (reaching (w - 1) / 2 cells left and above, the rest right and
// below): internal[(x - x0) * H + y] and external[(x - x0) * H + y], as ComputeWindowContrasts defines them.
void OffsetWindowMaxima(const uint8_t* labels, const uint8_t* grey, int W, int H, int w, int x0, int x1,
                        uint8_t* internal, uint8_t* external, OffsetScratch& scratch, KernelIsa isa = BestKernelIsa());
// The same over labels given as byte planes.
void OffsetWindowMaxima(const LabelPlanes& labels, const uint8_t* grey, int W, int H, int w, int x0, int x1,
                        uint8_t* internal, uint8_t* external, OffsetScratch& scratch, KernelIsa isa = BestKernelIsa());

}  // namespace korvane
