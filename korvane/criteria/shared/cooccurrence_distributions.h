// Internal: the sum and difference distributions of a co-occurrence matrix and the attributes drawn from them.
//
// The entries are added one by one in row-major order, so s(k) and d(k) are the sums of the definition; only
// the indices met are kept, in increasing order, so that the attribute sums skip the zeros (adding an exact zero
// leaves a sum unchanged) and clearing costs as much as filling.
#pragma once

#include <cstdlib>
#include <vector>

#include <korvane/criteria/shared/level_bits.h>
#include <korvane/criteria/shared/log10_cache.h>

namespace korvane {

class CoocDistributions {
 public:
  // Room for n levels; everything empty.
  void Reserve(int n);

  void Add(int i, int j, double v) {
    const int sum = i + j + 2;
    const int difference = std::abs(i - j);
    s_[static_cast<size_t>(sum)] += v;
    d_[static_cast<size_t>(difference)] += v;
    sumSeen_.Set(sum);
    diffSeen_.Set(difference);
  }

  // Entries 1, 5, 6, 7, 9 and 10 of the attribute vector of an n x n matrix whose entries were added; then
  // empties the distributions for the next matrix.
  void Attributes(int n, Log10Cache& logs, double* out);

 private:
  void LookUpLogs(Log10Cache& logs);
  void Sums(int n, double* out) const;
  void Clear();

  std::vector<double> s_, d_;              // s(k) at index k = 2..2n, d(k) at index k = 0..n-1
  std::vector<int> sumsUsed_, diffsUsed_;  // their indices met, increasing
  LevelBits sumSeen_, diffSeen_;
  std::vector<double> sumLogs_, diffLogs_;  // log(s(k) + eps), log(d(k) + eps) over the indices met
};

}  // namespace korvane
