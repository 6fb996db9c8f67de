// Internal: the run-length attributes of the windows of a level map read along their columns (Plages_Fenetre in
// direction 90), for windows met left to right along a band of rows.
//
// The runs of a window column depend only on that column and the window's rows, so the counts of a window are
// those of its left neighbour less the runs of the column that leaves and plus those of the column that enters.
// Counts, and every attribute sum made of whole numbers, are exact integers whatever the way they were formed; the
// one sum of fractions (the short-run emphasis) is formed afresh for each window, in the order of Attributs_Plages.
#pragma once

#include <cstdint>
#include <vector>

#include <korvane/criteria/shared/level_bits.h>

namespace korvane {

class ColumnRunAttributes {
 public:
  // levelMap: levels 0..levels-1, pixel (x, y) at y x stride + x, at least `stride` columns; windows of side
  // `side` >= 1 inside the map.
  ColumnRunAttributes(const int* levelMap, int stride, int levels, int side);

  // out[1..5] as Plages_Fenetre(levelMap, stride, r0, c0, side, 90, levels + 1, runs, out) writes them, bit for
  // bit. Cheapest when the previous window was the one to the left in the same rows.
  void Compute(int r0, int c0, double* out);

 private:
  struct Run {
    int level;
    int length;
  };
  void ReadColumns(int r0);
  void MoveTo(int r0, int c0);
  void AddColumn(int c, int sign);
  void Add(const Run& run, int sign);
  void Clear();
  void Attributes(double* out) const;

  const int* map_;
  int stride_;
  int side_;
  int row_ = -1;                 // rows of the column runs read, -1 for none
  int column_ = -1;              // left column of the window counted, -1 for none
  std::vector<Run> columnRuns_;  // the runs of column c at c x side.., runsInColumn_[c] of them
  std::vector<int> runsInColumn_;
  std::vector<int> counts_;      // runs of level v and length j at v x (side + 1) + j
  std::vector<int> levelRuns_;   // runs of each level
  std::vector<int> lengthRuns_;  // runs of each length 1..side
  LevelBits levelsPresent_;      // the levels with a run
  int64_t total_ = 0;            // runs
  int64_t longEmphasis_ = 0;     // sum of j^2 over the runs
  int64_t levelSquares_ = 0;     // sum of squared runs per level
  int64_t lengthSquares_ = 0;    // sum of squared runs per length
};

}  // namespace korvane
