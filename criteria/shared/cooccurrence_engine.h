// Internal: the 14 co-occurrence attributes of many small matrices in a row, at low cost per matrix.
//
// The window analyses describe hundreds of thousands of matrices with a few dozen non-zero entries each. This
// engine computes their attribute vectors with the very sums of CoocSparse::Attributes, term for term and in the
// same order, so the results are the same bits; it only avoids the work that cannot change a sum: terms of zero
// marginals or distributions are skipped (adding an exact zero leaves a sum unchanged), buffers are reused from
// one matrix to the next, and the base-10 logarithms are remembered by argument.
#pragma once

#include <cstdint>
#include <vector>

#include <korvane/criteria/shared/cooccurrence_attributes.h>
#include <korvane/criteria/shared/level_bits.h>

namespace korvane {

class CoocEngine {
 public:
  CoocEngine();

  // Matrices whose last sums (the product entropy, a chain of one addition per pair of used levels) run side by
  // side.
  static constexpr int kLanes = 4;

  // The attribute vector of the n x n matrix whose non-zero entries are `entries`, in row-major order, every
  // value finite and above 0; out[0..13] as CoocSparse(n, entries).Attributes(out) writes it.
  void Attributes(int n, const std::vector<CoocEntry>& entries, double* out);

  // The same, for several matrices at once: Start reads the entries (they may change as soon as it returns) and
  // writes out[0..13] except entries 2 and 12, which Finish writes for every matrix started since the last
  // Finish. A fifth Start finishes the four pending matrices first.
  void Start(int n, const std::vector<CoocEntry>& entries, double* out);
  void Finish();

 private:
  // A started matrix waiting for its product entropy: its distinct row values' terms over the used columns
  // (values x width), the value position of each used row, and its correlation (entry 2 unless entry 12 is 0).
  struct Lane {
    double* out = nullptr;
    double correlation = 0.0;
    int width = 0;
    int values = 0;
    std::vector<int> rowIds;
    std::vector<double> terms;
  };
  void NumberValues();
  void KeepProductTerms(Lane& lane) const;
  void SumLanes(double (&sums)[kLanes]);

  Lane lanes_[kLanes];
  int pending_ = 0;
  std::vector<double> padded_[kLanes];
  std::vector<const double*> rowPointers_[kLanes];
  std::vector<double> logs_;            // log(p + eps) of every product of a distinct row and column value
  std::vector<int> rowIdOf_, colIdOf_;  // value position of every used level
  // log10(x + 0.00001), remembered by the bits of x.
  double Log(double x) { return Log(x, cache_, kCacheBits); }
  // The same for the entries of a matrix, whose few values repeat from matrix to matrix: a cache of their own.
  double EntryLog(double x) { return Log(x, entryCache_, kEntryCacheBits); }
  static constexpr int kCacheBits = 15;
  static constexpr int kEntryCacheBits = 11;
  void Prepare(int n, const std::vector<CoocEntry>& entries);
  void Clear();
  double MarginalEntropy(const std::vector<double>& p, const std::vector<int>& used,
                         const std::vector<double>& logs) const;

  struct CacheSlot {
    uint64_t key;
    double value;
  };
  // The cache holds 2^bits slots.
  static double Log(double x, std::vector<CacheSlot>& cache, int bits);
  // The logarithms of the entries, of d, s and the marginals over their used indices, in their order.
  void LookUpLogs(const std::vector<CoocEntry>& entries);
  std::vector<double> entryLogs_, diffLogs_, sumLogs_, rowLogs_, colLogs_;
  // Entries 0, 3, 4, 8, 13, -HXY1 in 11 and the sum of i j P(i, j); entries 1, 5, 6, 7, 9 and 10.
  void EntrySums(const std::vector<CoocEntry>& entries, double* out, double& cross) const;
  void DistributionSums(double* out) const;
  std::vector<CacheSlot> cache_, entryCache_;

  int n_ = 0;
  bool symmetricMarginals_ = false;                              // px and py hold the same values on the same levels
  std::vector<double> px_, py_, s_, d_;                          // marginals; sum and difference distributions
  std::vector<int> rowsUsed_, colsUsed_, sumsUsed_, diffsUsed_;  // their non-zero indices, increasing
  LevelBits colSeen_, sumSeen_, diffSeen_;
  // Product entropy work space: distinct marginal values, the position of each used level among them, terms.
  std::vector<double> rowValues_, colValues_, terms_;
  std::vector<int> rowIds_, colIds_;
  // Open-addressed slots of the distinct values: the value's bits and its position, key kEmpty when free.
  struct ValueSlot {
    uint64_t key;
    int id;
  };
  std::vector<ValueSlot> valueSlots_;
  std::vector<size_t> slotsTaken_;
  void Distinct(const std::vector<double>& p, const std::vector<int>& used, std::vector<double>& values,
                std::vector<int>& ids);
};

}  // namespace korvane
