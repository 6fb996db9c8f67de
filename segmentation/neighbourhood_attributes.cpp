#include <korvane/segmentation/neighbourhood_attributes.h>

namespace korvane {

NeighbourhoodAttributes::NeighbourhoodAttributes(const int* levelMap, int stride, int L, int side)
    // Every unordered pair of 8-adjacent pixels: right, up-right, below, down-right.
    : levels_(L), counts_(LevelGrid{levelMap, nullptr, stride, L}, {{{1, 0}, {1, -1}, {0, 1}, {1, 1}}}, side) {}

void NeighbourhoodAttributes::Start(int r0, int c0, double* out) {
  counts_.MoveTo(r0, c0, 0);
  // Off-diagonal counts halved, then every entry times 1 / pair count.
  const auto value = [](bool diagonal, int count, int pairs) {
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
