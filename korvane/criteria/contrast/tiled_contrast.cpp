/*
 * Evaluates the contrast criterion on an image too large to hold whole, through a reader that
 * returns row-major blocks of grey levels and 64-bit labels. A first sweep over tiles builds a
 * census of every label value (pixel count and largest grey level), which RankCensus turns into
 * dense ranks by decreasing size. Two further sweeps go strip by strip of columns: each tile of a
 * strip is read with the window's halo around it, analysed by ComputeBlockMaxima in local
 * numbering, and its core written into strip buffers. OrderedContrastSums takes whole strips in
 * column order, pass 0 fully before pass 1, and Value scores once both passes have covered every
 * column.
 */
#include <algorithm>
#include <limits>
#include <numeric>
#include <string>
#include <unordered_map>

#include <korvane/base/core_call.h>
#include <korvane/base/failure.h>
#include <korvane/base/large_buffer.h>
#include <korvane/base/parallel_bands.h>
#include <korvane/criteria/contrast/contrast_failures.h>
#include <korvane/criteria/contrast/korvane_core.h>
#include <korvane/criteria/contrast/tiled_contrast.h>
#include <korvane/criteria/contrast/window_contrasts.h>

namespace korvane {
namespace {

// The tiled evaluation's refusals are the core's alone: English, after the name of the call that refused.
[[noreturn]] void RefuseTiled(const std::string& english) { Refuse(FailureKind::Argument, english); }

// The block's labels as dense local numbers (by first appearance down the columns), column-major, with the
// block's grey levels column-major; the window maxima depend only on which labels are equal.
struct LocalBlock {
  // Column-major local numbers, so that two pixels share a number exactly when they share a label
  // value.
  LargeBuffer<int32_t> labels;
  LargeBuffer<uint8_t> grey;
  // Number of distinct labels in the block; local numbers run 0..count-1.
  int count = 0;
};

// Reads the row-major inputs through their strides and writes column-major output at x * H + y.
LocalBlock LocalLabels(const uint8_t* grey, ptrdiff_t greyStride, const int64_t* labels, ptrdiff_t labelStride, int W,
                       int H) {
  LocalBlock block;
  const size_t pixels = static_cast<size_t>(W) * static_cast<size_t>(H);
  block.labels = LargeBuffer<int32_t>(pixels);
  block.grey = LargeBuffer<uint8_t>(pixels);
  std::unordered_map<int64_t, int32_t> local;
  for (int x = 0; x < W; ++x) {
    // Within a column the last value and its local number are cached, so a run of equal labels
    // costs one map lookup; lastLocal < 0 forces the lookup on each column's first row.
    int64_t last = 0;
    int32_t lastLocal = -1;
    for (int y = 0; y < H; ++y) {
      const int64_t value = labels[static_cast<ptrdiff_t>(y) * labelStride + x];
      if (lastLocal < 0 || value != last) {
        // emplace leaves an existing entry alone, so a value seen before keeps its number and only
        // a new value takes the next one, local.size().
        const auto found = local.emplace(value, static_cast<int32_t>(local.size()));
        last = value;
        lastLocal = found.first->second;
      }
      const size_t i = static_cast<size_t>(x) * H + y;
      block.labels[i] = lastLocal;
      block.grey[i] = grey[static_cast<ptrdiff_t>(y) * greyStride + x];
    }
  }
  block.count = static_cast<int>(local.size());
  return block;
}

// Refuses a block or core that leaves the image, or a block that does not hold the core widened by
// the halo, clipped to the image edges.
void CheckGeometry(const BlockGeometry& b, int w) {
  const BlockHalo halo = HaloFor(w);
  const bool inside = b.imageWidth >= 1 && b.imageHeight >= 1 && b.blockWidth >= 1 && b.blockHeight >= 1 && b.x0 >= 0 &&
                      b.y0 >= 0 && b.x0 <= b.imageWidth - b.blockWidth && b.y0 <= b.imageHeight - b.blockHeight &&
                      b.coreWidth >= 1 && b.coreHeight >= 1 && b.coreX0 >= 0 && b.coreY0 >= 0 &&
                      b.coreX0 <= b.imageWidth - b.coreWidth && b.coreY0 <= b.imageHeight - b.coreHeight;
  if (!inside) RefuseTiled("the block lies outside the image");
  // The rows and columns the core needs; near an image edge the halo is cut off, so a block there
  // may stop at the edge.
  const int64_t needX0 = std::max<int64_t>(0, int64_t{b.coreX0} - halo.before);
  const int64_t needY0 = std::max<int64_t>(0, int64_t{b.coreY0} - halo.before);
  const int64_t needX1 = std::min<int64_t>(b.imageWidth, int64_t{b.coreX0} + b.coreWidth + halo.after);
  const int64_t needY1 = std::min<int64_t>(b.imageHeight, int64_t{b.coreY0} + b.coreHeight + halo.after);
  if (b.x0 > needX0 || b.y0 > needY0 || int64_t{b.x0} + b.blockWidth < needX1 ||
      int64_t{b.y0} + b.blockHeight < needY1) {
    RefuseTiled("the block does not hold its core and the window's reach around it");
  }
}

}  // namespace

// Scans row by row in runs of equal labels, so the map is touched once per run rather than once
// per pixel.
LabelCensus CensusOfBlock(const uint8_t* grey, ptrdiff_t greyStride, const int64_t* labels, ptrdiff_t labelStride,
                          int width, int height) {
  const CoreCall call("CensusOfBlock");
  struct Entry {
    int64_t count = 0;
    int maxGrey = 0;
  };
  std::unordered_map<int64_t, Entry> entries;
  for (int y = 0; y < height; ++y) {
    const int64_t* row = labels + static_cast<ptrdiff_t>(y) * labelStride;
    const uint8_t* greyRow = grey + static_cast<ptrdiff_t>(y) * greyStride;
    int x = 0;
    while (x < width) {
      const int64_t value = row[x];
      int end = x + 1;
      int top = greyRow[x];
      while (end < width && row[end] == value) top = std::max<int>(top, greyRow[end++]);
      Entry& e = entries[value];
      e.count += end - x;
      e.maxGrey = std::max(e.maxGrey, top);
      x = end;
    }
  }
  LabelCensus census;
  census.values.reserve(entries.size());
  for (const auto& entry : entries) census.values.push_back(entry.first);
  // The census is sorted by value, which MergeCensus and LabelRanks::RankOf rely on.
  std::sort(census.values.begin(), census.values.end());
  census.counts.reserve(entries.size());
  census.maxGrey.reserve(entries.size());
  for (const int64_t value : census.values) {
    const Entry& e = entries[value];
    census.counts.push_back(e.count);
    census.maxGrey.push_back(e.maxGrey);
  }
  return census;
}

// Merges two sorted censuses in one pass; a value present in both sets takeA and takeB, so its
// counts add and its grey levels take the larger. Example: values {2, 5} and {5, 7} give {2, 5, 7}
// with 5's counts summed. An empty census merges as the other one unchanged.
LabelCensus MergeCensus(const LabelCensus& a, const LabelCensus& b) {
  const CoreCall call("MergeCensus");
  LabelCensus merged;
  size_t i = 0, j = 0;
  while (i < a.values.size() || j < b.values.size()) {
    const bool takeA = j == b.values.size() || (i < a.values.size() && a.values[i] <= b.values[j]);
    const bool takeB = i == a.values.size() || (j < b.values.size() && b.values[j] <= a.values[i]);
    merged.values.push_back(takeA ? a.values[i] : b.values[j]);
    merged.counts.push_back((takeA ? a.counts[i] : 0) + (takeB ? b.counts[j] : 0));
    merged.maxGrey.push_back(std::max(takeA ? a.maxGrey[i] : 0, takeB ? b.maxGrey[j] : 0));
    i += takeA ? 1 : 0;
    j += takeB ? 1 : 0;
  }
  return merged;
}

// Binary search in the sorted values; a label absent from the census is refused rather than given
// a rank.
int32_t LabelRanks::RankOf(int64_t value) const {
  const auto found = std::lower_bound(values.begin(), values.end(), value);
  if (found == values.end() || *found != value)
    RefuseTiled("the label " + std::to_string(value) + " is not in the census");
  return rankOf[static_cast<size_t>(found - values.begin())];
}

// Rank 0 is the largest region. Example: values {3, 8, 9} with counts {5, 7, 5} give 8 rank 0, 3
// rank 1, 9 rank 2. rankOf is indexed like values, while sizes and maxGrey are indexed by rank.
LabelRanks RankCensus(const LabelCensus& census) {
  const CoreCall call("RankCensus");
  if (census.values.empty()) FailContrastEmptySegmentation();
  // Ranks are int32_t, so more values than int32_t holds are refused.
  if (census.values.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) FailContrastTooManyRegions();
  if (census.counts.size() != census.values.size() || census.maxGrey.size() != census.values.size() ||
      !std::is_sorted(census.values.begin(), census.values.end()) ||
      std::adjacent_find(census.values.begin(), census.values.end()) != census.values.end()) {
    RefuseTiled("the census is inconsistent (its values, counts and grey levels differ in length)");
  }
  const size_t K = census.values.size();
  std::vector<size_t> order(K);
  std::iota(order.begin(), order.end(), size_t{0});
  // Values are increasing, so a stable sort by decreasing count breaks ties to the lower value.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return census.counts[a] > census.counts[b]; });
  LabelRanks ranks;
  ranks.values = census.values;
  ranks.rankOf.resize(K);
  ranks.sizes.resize(K);
  ranks.maxGrey.resize(K);
  for (size_t rank = 0; rank < K; ++rank) {
    const size_t i = order[rank];
    ranks.rankOf[i] = static_cast<int32_t>(rank);
    ranks.sizes[rank] = census.counts[i];
    ranks.maxGrey[rank] = census.maxGrey[i];
  }
  return ranks;
}

// The window's reach before and after a pixel, each at least 1. Example: w = 5 gives 2 and 2; w =
// 4 gives r = 1, so 1 before and 2 after; w = 1 gives 1 and 1.
BlockHalo HaloFor(int w) {
  const int r = (w - 1) / 2;
  return {std::max(r, 1), std::max(w - 1 - r, 1)};
}

// The block is analysed on its own, in local numbers; only its core is written out, with census
// ranks in place of label values and interior bits as bytes, each column at out.columnStride from
// the last.
void ComputeBlockMaxima(const LabelRanks& ranks, const uint8_t* grey, ptrdiff_t greyStride, const int64_t* labels,
                        ptrdiff_t labelStride, const BlockGeometry& block, int w, int threads, const BlockOutput& out) {
  const CoreCall call("ComputeBlockMaxima");
  CheckContrastSizes(block.imageWidth, block.imageHeight, w);
  CheckGeometry(block, w);
  const int W = block.blockWidth;
  const int H = block.blockHeight;
  const LocalBlock local = LocalLabels(grey, greyStride, labels, labelStride, W, H);
  // The thread count is cut down to what a block of this size can use.
  const int useful = UsefulThreads(W, H, ResolveThreadCount(threads));
  const WindowContrasts contrasts =
      ComputeWindowContrasts(local.labels.data(), local.grey.data(), W, H, w, useful, local.count);
  const int dx = block.coreX0 - block.x0;
  const int dy = block.coreY0 - block.y0;
  for (int c = 0; c < block.coreWidth; ++c) {
    const size_t from = static_cast<size_t>(dx + c) * H + dy;
    const size_t to = static_cast<size_t>(c) * out.columnStride;
    std::copy_n(contrasts.internal.data() + from, block.coreHeight, out.internal + to);
    std::copy_n(contrasts.external.data() + from, block.coreHeight, out.external + to);
    // Ranks are looked up once per run of equal labels down a column, as in LocalLabels.
    int64_t last = 0;
    int32_t lastRank = -1;
    for (int y = 0; y < block.coreHeight; ++y) {
      const int64_t value = labels[static_cast<ptrdiff_t>(dy + y) * labelStride + dx + c];
      if (lastRank < 0 || value != last) {
        last = value;
        lastRank = ranks.RankOf(value);
      }
      out.ranks[to + static_cast<size_t>(y)] = lastRank;
      out.interior[to + static_cast<size_t>(y)] = contrasts.Interior(dx + c, dy + y) ? 1 : 0;
    }
  }
}

// The sums start from the regions' largest grey levels in rank order; boundary counts start at 0
// and grow in pass 1.
OrderedContrastSums::OrderedContrastSums(const LabelRanks& ranks)
    : sums_(ranks.maxGrey), sizes_(ranks.sizes), boundary_(ranks.sizes.size(), 0) {}

// Takes the band's columns in order, each column height consecutive entries. Every call must give
// the first call's height, and pass 0 must be finished before pass 1 starts.
void OrderedContrastSums::AddColumns(int pass, const int32_t* ranks, const uint8_t* internal, const uint8_t* external,
                                     const uint8_t* interior, int columns, int height) {
  const CoreCall call("OrderedContrastSums");
  if (pass != 0 && pass != 1) RefuseTiled("pass must be 0 or 1 (got " + std::to_string(pass) + ")");
  if (pass < pass_) RefuseTiled("pass 0 must come before pass 1");
  pass_ = pass;
  if (height < 1 || columns < 0 || (height_ >= 0 && height != height_))
    RefuseTiled("the band's height (" + std::to_string(height) + ") differs from the first band's or is below 1");
  height_ = height;
  const int64_t K = static_cast<int64_t>(boundary_.size());
  for (int c = 0; c < columns; ++c) {
    const size_t base = static_cast<size_t>(c) * static_cast<size_t>(height);
    for (int y = 0; y < height; ++y) {
      const int32_t j = ranks[base + static_cast<size_t>(y)];
      if (j < 0 || j >= K) RefuseTiled("rank " + std::to_string(j) + " lies outside 0.." + std::to_string(K - 1));
      // Boundary pixels are counted in pass 1 alone, so no pixel is counted twice over the two
      // passes.
      if (pass == 1 && interior[base + static_cast<size_t>(y)] == 0) ++boundary_[static_cast<size_t>(j)];
    }
    const uint8_t* columnInterior = interior + base;
    sums_.AddColumn(
        pass == 0, ranks + base, internal + base, external + base,
        [columnInterior](int y) { return columnInterior[y] != 0; }, height);
  }
  // Value checks these counts to ensure each pass covered every column.
  columns_[pass] += columns;
}

double OrderedContrastSums::Value(int width, RegionScores* scores) const {
  const CoreCall call("OrderedContrastSums");
  if (width < 1 || columns_[0] != width || columns_[1] != width)
    RefuseTiled("the two passes did not cover the image's " + std::to_string(width) + " columns");
  // The image's pixel count is width times the height fixed by the bands.
  return sums_.Score(sizes_, boundary_, static_cast<double>(width) * static_cast<double>(height_), scores);
}

double EvaluateContrastTiled(const BlockReader& read, int width, int height, int w, int tile, int threads) {
  const CoreCall call("EvaluateContrastTiled");
  if (tile < 1) RefuseTiled("tile must be at least 1 (got " + std::to_string(tile) + ")");
  // The census sweep reads blocks without a halo; the two later sweeps read each tile again with
  // its halo and repeat the window analysis, so that no more than one strip's maps are held.
  return EvaluateWithinMemory(width, height, w, [&] {
    std::vector<uint8_t> grey;
    std::vector<int64_t> labels;
    auto readBlock = [&](int x0, int y0, int bw, int bh) {
      grey.resize(static_cast<size_t>(bw) * static_cast<size_t>(bh));
      labels.resize(grey.size());
      read(x0, y0, bw, bh, grey.data(), labels.data());
    };
    LabelCensus census;
    // The step is tile except at the last row of tiles, where it brings y0 to height and ends the
    // loop.
    for (int y0 = 0; y0 < height; y0 += std::min(tile, height - y0)) {
      for (int x0 = 0; x0 < width; x0 += std::min(tile, width - x0)) {
        const int bw = std::min(tile, width - x0);
        const int bh = std::min(tile, height - y0);
        readBlock(x0, y0, bw, bh);
        census = MergeCensus(census, CensusOfBlock(grey.data(), bw, labels.data(), bw, bw, bh));
      }
    }
    const LabelRanks ranks = RankCensus(census);
    const BlockHalo halo = HaloFor(w);
    OrderedContrastSums sums(ranks);
    // Strip buffers are column-major with stride height, one strip of at most stripWidth columns.
    const int stripWidth = std::min(tile, width);
    const size_t stripPixels = static_cast<size_t>(stripWidth) * static_cast<size_t>(height);
    std::vector<int32_t> stripRanks(stripPixels);
    std::vector<uint8_t> internal(stripPixels), external(stripPixels), interior(stripPixels);
    for (int pass = 0; pass < 2; ++pass) {
      for (int x0 = 0; x0 < width; x0 += stripWidth) {
        const int cw = std::min(stripWidth, width - x0);
        for (int y0 = 0; y0 < height; y0 += tile) {
          const int ch = std::min(tile, height - y0);
          // Core at (x0, y0), cw by ch; the block widens it by the halo, clipped to the image.
          // Example: width 10, tile 4, w 5, x0 = 4: halo 2 and 2, so the block starts at column 2
          // and spans min(10, 10) - 2 = 8 columns.
          BlockGeometry b{width, height, 0, 0, 0, 0, x0, y0, cw, ch};
          b.x0 = std::max(0, x0 - halo.before);
          b.y0 = std::max(0, y0 - halo.before);
          b.blockWidth = static_cast<int>(std::min<int64_t>(width, int64_t{x0} + cw + halo.after) - b.x0);
          b.blockHeight = static_cast<int>(std::min<int64_t>(height, int64_t{y0} + ch + halo.after) - b.y0);
          readBlock(b.x0, b.y0, b.blockWidth, b.blockHeight);
          // With column stride height, offsetting every output by y0 stacks each tile's core rows
          // at their place down the strip's columns.
          const size_t offset = static_cast<size_t>(y0);
          ComputeBlockMaxima(ranks, grey.data(), b.blockWidth, labels.data(), b.blockWidth, b, w, threads,
                             {stripRanks.data() + offset, internal.data() + offset, external.data() + offset,
                              interior.data() + offset, static_cast<size_t>(height)});
        }
        // The whole strip, all its rows filled, goes to the sums before the next strip overwrites
        // the buffers.
        sums.AddColumns(pass, stripRanks.data(), internal.data(), external.data(), interior.data(), cw, height);
      }
    }
    return sums.Value(width);
  });
}

}  // namespace korvane
