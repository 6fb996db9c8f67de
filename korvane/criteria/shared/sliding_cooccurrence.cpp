/*
 * Keeps the pair counts of a sliding window in one interleaved table, plus bit sets per matrix
 * marking its non-zero cells. MoveTo either slides column by column or clears the marked cells and
 * recounts the whole window. Counts then walks the bit sets to list the non-zero cells in
 * row-major order, mapped through `original` when given.
 */
#include <algorithm>
#include <utility>

#include <korvane/criteria/shared/sliding_cooccurrence.h>

namespace korvane {

std::vector<int> LevelIndexTable(const int* levelTable, int n) {
  std::vector<int> index(256, n - 1);
  // Scanning from the last position down lets the first position of a repeated grey value win;
  // absent values, and positions whose value lies outside 0..255, leave n - 1.
  for (int l = n - 1; l >= 0; --l) {
    if (levelTable[l] >= 0 && levelTable[l] < 256) index[levelTable[l]] = l;
  }
  return index;
}

SlidingCooc::SlidingCooc(const LevelGrid& grid, std::vector<std::vector<PairOffset>> groups, int side)
    : grid_(grid), groups_(std::move(groups)), side_(side), matrices_(groups_.size()) {
  const size_t cells = static_cast<size_t>(grid_.n) * grid_.n;
  table_.assign(cells * matrices_.size(), 0);
  for (Matrix& m : matrices_) {
    m.columns.resize(static_cast<size_t>(grid_.n));
    for (LevelBits& row : m.columns) row.Resize(grid_.n);
    m.rowSizes.assign(static_cast<size_t>(grid_.n), 0);
    m.rows.Resize(grid_.n);
  }
}

// Only the cells marked in the bit sets are cleared, so the cost follows the number of non-zero
// counts rather than n x n per matrix.
void SlidingCooc::Reset() {
  for (size_t g = 0; g < matrices_.size(); ++g) {
    Matrix& m = matrices_[g];
    std::vector<int> rows, columns;
    m.rows.TakeInto(rows);
    for (int i : rows) {
      columns.clear();
      m.columns[i].TakeInto(columns);
      for (int j : columns) table_[Cell(i, j) + g] = 0;
      m.rowSizes[i] = 0;
    }
    m.pairs = 0;
  }
}

void SlidingCooc::Bump(int g, int i, int j, int delta) {
  Matrix& m = matrices_[static_cast<size_t>(g)];
  int& count = table_[Cell(i, j) + static_cast<size_t>(g)];
  const int before = count;
  count = before + delta;
  // The non-zero counts are marked by row and column, so they come out in row-major order without a sort.
  if (before == 0) {
    m.columns[i].Set(j);
    if (m.rowSizes[i]++ == 0) m.rows.Set(i);
  } else if (count == 0) {
    m.columns[i].Reset(j);
    if (--m.rowSizes[i] == 0) m.rows.Reset(i);
  }
}

void SlidingCooc::Pair(int g, int x, int y, int u, int v, int sign) {
  if (!Inside(x, y) || !Inside(u, v)) return;
  const size_t p = static_cast<size_t>(y) * grid_.stride + x;
  const size_t q = static_cast<size_t>(v) * grid_.stride + u;
  if (grid_.classes != nullptr && (grid_.classes[p] != class_ || grid_.classes[q] != class_)) return;
  const int a = grid_.levels[p];
  const int b = grid_.levels[q];
  // For a == b both calls hit the same cell, which thus gains 2 per pair, as on the diagonal in
  // the class comment.
  Bump(g, a, b, sign);
  Bump(g, b, a, sign);
  matrices_[g].pairs += 2 * sign;
}

void SlidingCooc::ColumnPairs(int c, int sign) {
  for (size_t g = 0; g < groups_.size(); ++g) {
    for (const PairOffset& o : groups_[g]) {
      for (int y = y0_; y < y0_ + side_; ++y) {
        Pair(static_cast<int>(g), c, y, c + o.dx, y + o.dy, sign);
        // A pair across two columns also touches column c from its left cell.
        if (o.dx != 0) Pair(static_cast<int>(g), c - o.dx, y - o.dy, c, y, sign);
      }
    }
  }
}

void SlidingCooc::CountWindow() {
  for (size_t g = 0; g < groups_.size(); ++g) {
    for (const PairOffset& o : groups_[g]) {
      for (int y = y0_; y < y0_ + side_; ++y) {
        for (int x = x0_; x < x0_ + side_; ++x) Pair(static_cast<int>(g), x, y, x + o.dx, y + o.dy, 1);
      }
    }
  }
}

const std::vector<CountEntry>& SlidingCooc::Counts(int g) {
  const Matrix& m = matrices_[static_cast<size_t>(g)];
  // A matrix has at most one non-zero count per pair count unit: every pair adds 2 to the pair count and 1 to
  // each of at most two counts.
  counts_.resize(static_cast<size_t>(m.pairs));
  size_t k = 0;
  const int* table = table_.data() + g;
  const size_t stride = matrices_.size();
  const int* original = grid_.original;
  m.rows.ForEach([&](int i) {
    // Matrix g's counts are interleaved with the other matrices', so consecutive columns of one
    // row lie `stride` ints apart.
    const int* row = table + Cell(i, 0);
    const int rowLevel = original != nullptr ? original[i] : i;
    m.columns[static_cast<size_t>(i)].ForEach([&](int j) {
      counts_[k++] = {rowLevel, original != nullptr ? original[j] : j, row[static_cast<size_t>(j) * stride]};
    });
  });
  // Cuts the upper-bound size down to the cells actually found.
  counts_.resize(k);
  return counts_;
}

void SlidingCooc::MoveTo(int y0, int x0, int classNumber) {
  const int steps = x0 - x0_;
  // Sliding only when the window moves right in the same rows and class by at most a quarter of
  // its side: with side 16, up to 4 steps slide; 0 steps keeps the counts unchanged.
  if (valid_ && y0 == y0_ && classNumber == class_ && steps >= 0 && steps * 4 <= side_) {
    for (int s = 0; s < steps; ++s) {
      // The leaving column's pairs are removed while x0_ still includes it, because Pair skips
      // cells outside the window; the entering column is added after the move for the same reason.
      ColumnPairs(x0_, -1);
      ++x0_;
      ColumnPairs(x0_ + side_ - 1, 1);
    }
    return;
  }
  // The first call, and any other move, resets the marked cells and recounts the whole window.
  Reset();
  y0_ = y0;
  x0_ = x0;
  class_ = classNumber;
  valid_ = true;
  CountWindow();
}

}  // namespace korvane
