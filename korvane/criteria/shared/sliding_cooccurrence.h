// Internal: co-occurrence counts of a square window that slides over a grid of level indices.
//
// Neighbouring windows share most of their pixel pairs. The counts of a window are therefore kept from one
// window to the next: moving one column to the right removes the pairs that touch the leaving column and adds
// those that touch the entering one, instead of counting the whole window again. Counts are integers, so the
// counts of a window do not depend on how it was reached.
#pragma once

#include <algorithm>
#include <vector>

#include <korvane/criteria/shared/cooccurrence_attributes.h>
#include <korvane/criteria/shared/count_terms.h>
#include <korvane/criteria/shared/level_bits.h>

namespace korvane {

// Index of every grey value 0..255 in a level table: its first position, n - 1 when absent.
std::vector<int> LevelIndexTable(const int* levelTable, int n);

// A pixel pair direction: the pair joins (x, y) and (x + dx, y + dy), dx 0 or 1.
struct PairOffset {
  int dx;
  int dy;
};

// The grid the windows slide over: level indices 0..n-1 and, when `classes` is not null, the class of every
// cell; cell (x, y) at y * stride + x. Only pairs whose two cells carry the class being counted take part.
// When `original` is not null, the grid holds compact indices and original[l] (increasing in l) is the matrix
// row and column of compact index l: a grid that uses few of a matrix's many levels counts on a small table.
struct LevelGrid {
  const int* levels;
  const int* classes;
  int stride;
  int n;
  const int* original = nullptr;
};

// Pair counts of one square window for several matrices, each fed by a group of directions. Every unordered
// pair {A, B} of cells of the class inside the window, in a direction of group g, adds 1 to [a][b] and 1 to
// [b][a] of matrix g (2 to [a][a] for equal levels) and 2 to its pair count, as when every pair is met from
// both of its ends.
class SlidingCooc {
 public:
  SlidingCooc(const LevelGrid& grid, std::vector<std::vector<PairOffset>> groups, int side);

  // Makes the counts those of the window with top row y0 and left column x0, for class `classNumber`
  // (ignored without class grid): slides from the current window when it lies a little to the left in the
  // same rows, counts from scratch otherwise. The window must lie inside the grid.
  void MoveTo(int y0, int x0, int classNumber);

  int N() const { return grid_.n; }
  int PairCount(int g) const { return matrices_[g].pairs; }

  // The non-zero counts of matrix g in row-major order (valid until the next call).
  const std::vector<CountEntry>& Counts(int g);

  // The non-zero entries of matrix g in row-major order, each value value(diagonal, count, pairCount): a
  // function of its arguments alone, so each is computed once per count and pair count.
  template <typename Value>
  const std::vector<CoocEntry>& Entries(int g, Value value) {
    const int pairs = matrices_[g].pairs;
    if (values_[0].size() <= static_cast<size_t>(pairs)) {
      for (int diagonal = 0; diagonal < 2; ++diagonal) {
        values_[diagonal].resize(static_cast<size_t>(pairs) + 1);
        valuePairs_[diagonal].resize(static_cast<size_t>(pairs) + 1, -1);
      }
    }
    entries_.clear();
    for (const CountEntry& e : Counts(g)) {
      // A count never exceeds the pair count: every pair adds at most 2 to one entry and 2 to the pair count.
      const bool diagonal = e.i == e.j;
      const size_t c = static_cast<size_t>(e.count);
      if (valuePairs_[diagonal][c] != pairs) {
        values_[diagonal][c] = value(diagonal, e.count, pairs);
        valuePairs_[diagonal][c] = pairs;
      }
      entries_.push_back({e.i, e.j, values_[diagonal][c]});
    }
    return entries_;
  }

 private:
  struct Matrix {
    std::vector<LevelBits> columns;  // for each row i, the columns j of its non-zero counts
    std::vector<int> rowSizes;       // for each row, the number of its non-zero counts
    LevelBits rows;                  // the rows with a non-zero count
    int pairs = 0;
  };

  bool Inside(int x, int y) const { return x >= x0_ && x < x0_ + side_ && y >= y0_ && y < y0_ + side_; }
  void Reset();
  // Position of count (i, j) of the first matrix in the table.
  size_t Cell(int i, int j) const { return (static_cast<size_t>(i) * grid_.n + j) * matrices_.size(); }
  void Bump(int g, int i, int j, int delta);
  // Adds (sign 1) or removes (sign -1) the pair of cells (x, y), (u, v) of group g when both are in the window
  // and carry the class.
  void Pair(int g, int x, int y, int u, int v, int sign);
  // Every pair of the window [x0, x0 + side) x [y0, y0 + side) with a cell in column c.
  void ColumnPairs(int c, int sign);
  void CountWindow();

  LevelGrid grid_;
  std::vector<std::vector<PairOffset>> groups_;
  int side_;
  std::vector<Matrix> matrices_;
  // The counts of every matrix: count (i, j) of matrix g at Cell(i, j) + g. The matrices of a window share most
  // of their level pairs, so their counts of a pair share a cache line.
  std::vector<int> table_;
  int y0_ = -1, x0_ = -1, class_ = 0;
  bool valid_ = false;
  std::vector<CountEntry> counts_;
  std::vector<CoocEntry> entries_;
  std::vector<double> values_[2];   // entry value of each count, off the diagonal and on it
  std::vector<int> valuePairs_[2];  // the pair count each value was computed for, -1 for none
};

}  // namespace korvane
