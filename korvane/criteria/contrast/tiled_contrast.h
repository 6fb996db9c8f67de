// The contrast criterion of an image too large to hold, evaluated block by block.
//
// Every pixel's window maxima depend only on the pixels within the window's reach, so a block that holds its core
// widened by that reach (and by one pixel for the interior test) gives the core's maxima exactly as the whole
// image would. The criterion's sums then run over those maxima in their own order: for each region, the interior
// pixels column after column from the left, then the boundary pixels in the same order. OrderedContrastSums
// carries the running sums of every region from one strip of columns to the next, so that the value equals that of
// the whole image in memory to the last bit, whatever the blocks. The labels are ranked first, from a census of
// every block (pixel count and largest grey level per label value: integers, exact in any order).
//
// The steps, each usable alone (a program may run the blocks on other threads, processes or machines):
//   1. census: CensusOfBlock on every block of the image (any cut, any order), merged with MergeCensus;
//   2. ranking: RankCensus;
//   3. twice (pass 0: interior pixels, pass 1: boundary pixels), for each strip of whole columns from the left:
//      ComputeBlockMaxima on the blocks that cover the strip (any order), then OrderedContrastSums::AddColumns;
//   4. OrderedContrastSums::Value.
// EvaluateContrastTiled does all of it on blocks that a reader function provides.
//
// Every function and member here is a core call (base/core_call.h): each refusal (arguments that do not fit
// together, missing data, memory that cannot be had) is a korvane::Failure, on any thread, and never ends the
// program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace korvane {

struct RegionScores;  // the per-region contrasts and scores (a building block of the library)

// Pixel count and largest grey level of every label value, values increasing.
struct LabelCensus {
  std::vector<int64_t> values;
  std::vector<int64_t> counts;
  std::vector<int> maxGrey;
};

// The census of a width x height block: grey row y at grey + y * greyStride, label row y at labels + y *
// labelStride (strides in elements). Tables that cannot be held are a Failure of the Memory kind.
LabelCensus CensusOfBlock(const uint8_t* grey, ptrdiff_t greyStride, const int64_t* labels, ptrdiff_t labelStride,
                          int width, int height);

// The census of two parts of an image: counts added, the larger maximum. Refuses a census without one count and
// one largest grey level per value.
LabelCensus MergeCensus(const LabelCensus& a, const LabelCensus& b);

// The labels of the whole image ranked as the criterion numbers its regions: rank 0 for the largest count, ties to
// the lower value.
struct LabelRanks {
  std::vector<int64_t> values;  // the census's values, increasing
  std::vector<int32_t> rankOf;  // rankOf[i]: rank of values[i]
  std::vector<int64_t> sizes;   // by rank: pixel count
  std::vector<int> maxGrey;     // by rank: largest grey level
  int count() const { return static_cast<int>(sizes.size()); }
  // The rank of a label value; refuses (FailContrastLabelOutsideCensus) a value the census did not see.
  int32_t RankOf(int64_t value) const;
};

// Refuses more than 2^31 - 1 values (FailContrastTooManyRegions) and an empty census
// (FailContrastEmptySegmentation).
LabelRanks RankCensus(const LabelCensus& census);

// Pixels a block needs beyond its core on each side for window w (refused below 1): the window's reach (r = (w - 1) / 2
// before, w - 1 - r after) and at least one pixel (the interior test looks at the 3 x 3 neighbourhood).
struct BlockHalo {
  int before;
  int after;
};
BlockHalo HaloFor(int w);

// A block of a width x height image: it covers columns x0 .. x0 + blockWidth - 1 and rows y0 .. y0 + blockHeight - 1
// and its core covers coreX0 .. coreX0 + coreWidth - 1 and coreY0 .. coreY0 + coreHeight - 1 (image coordinates).
// The block must hold the core widened by HaloFor(w) on every side, clipped to the image.
struct BlockGeometry {
  int imageWidth, imageHeight;
  int x0, y0, blockWidth, blockHeight;
  int coreX0, coreY0, coreWidth, coreHeight;
};

// Where ComputeBlockMaxima writes the core's results: pixel (coreX0 + c, coreY0 + y) of the core at
// c * columnStride + y of each array (column-major). ranks: the region's rank; internal, external: the largest
// |g(q) - g(p)| over the window cells of the pixel's own region / of other regions (0 without any); interior: 1 for
// an interior pixel, 0 for a boundary pixel.
struct BlockOutput {
  int32_t* ranks;
  uint8_t* internal;
  uint8_t* external;
  uint8_t* interior;
  size_t columnStride;
};

// The window maxima of the block's core, for window w >= 1, on up to `threads` threads (0: the library's default).
// grey and labels hold the whole block, rows as for CensusOfBlock. Refuses a geometry that does not hold its core
// and halo (an Argument failure), ranks that RankCensus cannot have made (tables of different lengths, ranks or
// largest grey levels out of range), missing data, and label values outside the ranks' census.
void ComputeBlockMaxima(const LabelRanks& ranks, const uint8_t* grey, ptrdiff_t greyStride, const int64_t* labels,
                        ptrdiff_t labelStride, const BlockGeometry& block, int w, int threads, const BlockOutput& out);

// The criterion's running sums per region, fed with strips of whole columns in the criterion's order. The
// constructor refuses ranks that RankCensus cannot have made.
class OrderedContrastSums {
 public:
  explicit OrderedContrastSums(const LabelRanks& ranks);
  ~OrderedContrastSums();
  OrderedContrastSums(OrderedContrastSums&& other) noexcept;
  OrderedContrastSums& operator=(OrderedContrastSums&& other) noexcept;

  // Adds `columns` columns of `height` pixels (the image's height), column-major (column c at c * height), that
  // follow the columns added before in the same pass: pass 0 adds their interior pixels, pass 1 their boundary
  // pixels. Every column of the image goes through pass 0, from the left, before any goes through pass 1. Refuses
  // (an Argument failure) a pass out of order, a height that changes or a rank outside the ranking.
  void AddColumns(int pass, const int32_t* ranks, const uint8_t* internal, const uint8_t* external,
                  const uint8_t* interior, int columns, int height);

  // The criterion once both passes have covered `width` columns; refuses (an Argument failure) otherwise. Fills
  // `scores` when it is not null.
  double Value(int width, RegionScores* scores = nullptr) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Reads the block of columns x0 .. x0 + width - 1 and rows y0 .. y0 + height - 1: grey row-major into `grey`
// (width bytes a row), labels row-major into `labels` (width values a row).
using BlockReader = std::function<void(int x0, int y0, int width, int height, uint8_t* grey, int64_t* labels)>;

// The criterion of a width x height image read block by block: blocks of tile x tile pixels (plus the halo), at
// most a strip of tile columns of full height held at once. Equal to EvaluateContrast on the whole image to the
// last bit, for every tile size. Refusals as for EvaluateContrast; tile below 1: an Argument failure.
double EvaluateContrastTiled(const BlockReader& read, int width, int height, int w, int tile, int threads = 0);

}  // namespace korvane
