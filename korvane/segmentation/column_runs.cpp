/*
 * Computes five run-length texture attributes of a side x side window of a level map, with runs
 * taken down each column, and updates them as the window slides right along a row. ReadColumns
 * splits every column of the window's rows into runs, once per row. MoveTo then adds or removes
 * whole columns of runs through Add, which keeps the per-level and per-length counts and the sums
 * of their squares current. Calls must keep rows r0..r0+side-1 and columns c0..c0+side-1 inside
 * the map.
 */
#include <algorithm>

#include <korvane/segmentation/column_runs.h>

namespace korvane {

// counts_ is indexed by level and run length 1..side; each column gets side run slots, enough
// because side cells hold at most side runs.
ColumnRunAttributes::ColumnRunAttributes(const int* levelMap, int stride, int levels, int side)
    : map_(levelMap),
      stride_(stride),
      side_(side),
      columnRuns_(static_cast<size_t>(stride) * side),
      runsInColumn_(static_cast<size_t>(stride), 0),
      counts_(static_cast<size_t>(levels) * (side + 1), 0),
      levelRuns_(static_cast<size_t>(levels), 0),
      lengthRuns_(static_cast<size_t>(side) + 1, 0) {
  levelsPresent_.Resize(levels);
}

void ColumnRunAttributes::ReadColumns(int r0) {
  for (int c = 0; c < stride_; ++c) {
    Run* runs = &columnRuns_[static_cast<size_t>(c) * side_];
    int count = 0;
    const int* cell = map_ + static_cast<size_t>(r0) * stride_ + c;
    int k = 0;
    while (k < side_) {
      const int level = cell[static_cast<size_t>(k) * stride_];
      int end = k + 1;
      while (end < side_ && cell[static_cast<size_t>(end) * stride_] == level) ++end;
      // A run ends at the first cell of another level or at the window's last row.
      runs[count++] = {level, end - k};
      k = end;
    }
    runsInColumn_[c] = count;
  }
  row_ = r0;
}

void ColumnRunAttributes::Add(const Run& run, int sign) {
  int& count = counts_[static_cast<size_t>(run.level) * (side_ + 1) + run.length];
  count += sign;
  // (r + s)^2 - r^2 = 2 r s + 1 for s = +-1.
  int& perLevel = levelRuns_[run.level];
  levelSquares_ += 2 * int64_t{perLevel} * sign + 1;
  perLevel += sign;
  int& perLength = lengthRuns_[run.length];
  lengthSquares_ += 2 * int64_t{perLength} * sign + 1;
  perLength += sign;
  total_ += sign;
  longEmphasis_ += int64_t{sign} * run.length * run.length;
  // Only levels with at least one run stay marked, so Clear and Attributes visit just those.
  if (perLevel == 0) {
    levelsPresent_.Reset(run.level);
  } else {
    levelsPresent_.Set(run.level);
  }
}

void ColumnRunAttributes::AddColumn(int c, int sign) {
  const Run* runs = &columnRuns_[static_cast<size_t>(c) * side_];
  for (int i = 0; i < runsInColumn_[c]; ++i) Add(runs[i], sign);
}

void ColumnRunAttributes::Clear() {
  // Only the count rows of marked levels are zeroed; resizing then resets the set.
  levelsPresent_.ForEach([&](int level) {
    std::fill_n(&counts_[static_cast<size_t>(level) * (side_ + 1)], side_ + 1, 0);
    levelRuns_[level] = 0;
  });
  levelsPresent_.Resize(static_cast<int>(levelRuns_.size()));
  std::fill(lengthRuns_.begin(), lengthRuns_.end(), 0);
  total_ = longEmphasis_ = levelSquares_ = lengthSquares_ = 0;
}

void ColumnRunAttributes::MoveTo(int r0, int c0) {
  if (r0 != row_) {
    Clear();
    ReadColumns(r0);
    column_ = -1;
  }
  // Example with side 5: a move from column 3 to 4 removes column 3 and adds column 8; a move
  // left, a jump of 5 or more, or a first call rebuilds the window.
  if (column_ >= 0 && c0 > column_ && c0 - column_ < side_) {
    // Slide right: the columns that leave, then those that enter.
    for (int c = column_; c < c0; ++c) AddColumn(c, -1);
    for (int c = column_ + side_; c < c0 + side_; ++c) AddColumn(c, +1);
  } else {
    if (column_ >= 0) Clear();
    for (int c = c0; c < c0 + side_; ++c) AddColumn(c, +1);
  }
  column_ = c0;
}

void ColumnRunAttributes::Attributes(double* out) const {
  // The short-run emphasis adds p / j^2 level by level, each over j = 1..side, as Attributs_Plages does; the
  // terms it leaves out are zeros, which change no sum of terms of zero or more.
  double shortEmphasis = 0.0;
  levelsPresent_.ForEach([&](int level) {
    const int* counts = &counts_[static_cast<size_t>(level) * (side_ + 1)];
    for (int j = 1; j <= side_; ++j) {
      if (counts[j] != 0) shortEmphasis += static_cast<double>(counts[j]) / static_cast<double>(j * j);
    }
  });
  const double total = static_cast<double>(total_);
  const double inverse = 1.0 / total;
  out[1] = shortEmphasis * inverse;
  out[2] = static_cast<double>(longEmphasis_) * inverse;
  out[3] = static_cast<double>(levelSquares_) * inverse;
  out[4] = static_cast<double>(lengthSquares_) * inverse;
  // Runs per window cell.
  out[5] = total / (side_ * side_);
}

void ColumnRunAttributes::Compute(int r0, int c0, double* out) {
  MoveTo(r0, c0);
  Attributes(out);
}

}  // namespace korvane
