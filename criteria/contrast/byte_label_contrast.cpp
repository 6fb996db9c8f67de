/*
 * Evaluates the contrast criterion for 8-bit labels held in row-major arrays with their own
 * strides. The labels are counted and ranked by ClasserParFrequence. Labels, renumbered through
 * the returned table, and grey levels are then transposed into column-major working buffers.
 * ComputeWindowContrasts analyses those buffers, and KorvaneFromContrasts folds the result into
 * the value. The public entry hands this whole evaluation to EvaluateWithinMemory along with the
 * image size and window size.
 */
#include <korvane/base/parallel_bands.h>
#include <korvane/criteria/contrast/byte_label_contrast.h>
#include <korvane/criteria/contrast/column_layout.h>
#include <korvane/criteria/contrast/korvane_core.h>
#include <korvane/criteria/contrast/label_ranking.h>
#include <korvane/criteria/contrast/large_buffer.h>
#include <korvane/criteria/contrast/ordered_score.h>
#include <korvane/criteria/contrast/window_contrasts.h>
#include <korvane/image/level_counts.h>

namespace korvane {
namespace {

double Evaluate(const uint8_t* grey, ptrdiff_t greyStride, const uint8_t* labels, ptrdiff_t labelStride, int W, int H,
                int w, int threads) {
  // The requested count is resolved by ResolveThreadCount first, then cut down by UsefulThreads
  // for this image size.
  threads = UsefulThreads(W, H, ResolveThreadCount(threads));
  int64_t counts[256] = {};
  for (int y = 0; y < H; ++y) {
    const uint8_t* row = labels + static_cast<ptrdiff_t>(y) * labelStride;
    for (int x = 0; x < W; ++x) ++counts[row[x]];
  }
  int table[256];
  const int K = ClasserParFrequence(counts, table);
  const size_t pixels = static_cast<size_t>(W) * static_cast<size_t>(H);
  LargeBuffer<uint8_t> labelColumns(pixels);
  LargeBuffer<uint8_t> greyColumns(pixels);
  // Renumbering happens during the transpose, so the label columns already hold table values and
  // need no second pass.
  RowsToColumns(labels, labelStride, W, H, labelColumns.data(), threads,
                [&table](uint8_t v) { return static_cast<uint8_t>(table[v]); });
  RowsToColumns(grey, greyStride, W, H, greyColumns.data(), threads, [](uint8_t g) { return g; });
  const WindowContrasts contrasts =
      ComputeWindowContrasts(labelColumns.data(), greyColumns.data(), W, H, w, threads, K);
  return KorvaneFromContrasts(contrasts, labelColumns.data(), K);
}

}  // namespace

double EvaluateByteLabelContrast(const uint8_t* grey, ptrdiff_t greyStride, const uint8_t* labels,
                                 ptrdiff_t labelStride, int W, int H, int w, int threads) {
  return EvaluateWithinMemory(W, H, w,
                              [&] { return Evaluate(grey, greyStride, labels, labelStride, W, H, w, threads); });
}

}  // namespace korvane
