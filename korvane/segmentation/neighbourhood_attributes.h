// Internal: co-occurrence attributes of the eight-neighbour matrices of the windows of a level map, with
// counts that slide from one window to the next along a row.
#pragma once

#include <memory>

#include <korvane/criteria/shared/cooccurrence_engine.h>
#include <korvane/criteria/shared/sliding_cooccurrence.h>

namespace korvane {

class NeighbourhoodAttributes {
 public:
  // levelMap: L levels, row length `stride`, `rows` rows; windows of side `side` >= 2 inside the map.
  NeighbourhoodAttributes(const int* levelMap, int stride, int L, int side);
  // The same, computing with `engine`, which outlives this object: an engine's tables are large to set up, and
  // its remembered logarithms serve the windows of every map. The windows started must be finished before the
  // engine serves another object.
  NeighbourhoodAttributes(const int* levelMap, int stride, int L, int side, CoocEngine& engine);

  // out[0..13]: what Matrice_Cooc_Voisinage(levelMap, stride, r0, c0, side, matrix, L) followed by
  // Attributs_Cooc(matrix, L, out) gives, bit for bit.
  void Compute(int r0, int c0, double* out);

  // The same for several windows whose last sums run side by side: Start writes out[0..13] except entries 2 and
  // 12, which Finish writes for every window started since the last Finish (out must stay in place until then).
  void Start(int r0, int c0, double* out);
  void Finish();

 private:
  int levels_;
  SlidingCooc counts_;
  std::unique_ptr<CoocEngine> own_;  // the engine, when not lent
  CoocEngine& engine_;
};

}  // namespace korvane
