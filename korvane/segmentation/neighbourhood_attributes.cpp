/*
 * Builds the eight-neighbour co-occurrence attributes of a window. A SlidingCooc counts the pairs
 * over four offsets, and a CoocEngine turns the normalised entries into attributes; the engine is
 * either owned or lent. Start moves the counts to the window and hands the engine its entries, and
 * Finish completes every window started since the last Finish. Compute is Start followed by
 * Finish.
 */
#include <korvane/segmentation/neighbourhood_attributes.h>

namespace korvane {

namespace {

// Counts of every unordered pair of 8-adjacent pixels: right, up-right, below, down-right.
SlidingCooc NeighbourPairs(const int* levelMap, int stride, int L, int side) {
  return SlidingCooc(LevelGrid{levelMap, nullptr, stride, L}, {{{1, 0}, {1, -1}, {0, 1}, {1, 1}}}, side);
}

}  // namespace

NeighbourhoodAttributes::NeighbourhoodAttributes(const int* levelMap, int stride, int L, int side, CoocEngine& engine)
    : levels_(L), counts_(NeighbourPairs(levelMap, stride, L, side)), engine_(engine) {}

// own_ is declared before engine_, so it is built first and *own_ already exists when engine_
// binds to it.
NeighbourhoodAttributes::NeighbourhoodAttributes(const int* levelMap, int stride, int L, int side)
    : levels_(L),
      counts_(NeighbourPairs(levelMap, stride, L, side)),
      own_(std::make_unique<CoocEngine>()),
      engine_(*own_) {}

void NeighbourhoodAttributes::Start(int r0, int c0, double* out) {
  counts_.MoveTo(r0, c0, 0);
  // Off-diagonal counts halved, then every entry times 1 / pair count.
  const auto value = [](bool diagonal, int count, int pairs) {
    // The entry is multiplied by the reciprocal rather than divided, which keeps the bit-for-bit
    // match with the matrix routine. Example: an off-diagonal count of 6 over 40 pairs gives 3 x
    // (1/40) = 0.075.
    return (diagonal ? static_cast<double>(count) : count / 2.0) * (1.0 / static_cast<double>(pairs));
  };
  engine_.Start(levels_, counts_.Entries(0, value), out);
}

void NeighbourhoodAttributes::Finish() { engine_.Finish(); }

void NeighbourhoodAttributes::Compute(int r0, int c0, double* out) {
  Start(r0, c0, out);
  Finish();
}

}  // namespace korvane
