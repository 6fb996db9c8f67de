// Internal: the 14 co-occurrence attributes of many small matrices in a row, at low cost per matrix.
//
// The window analyses describe hundreds of thousands of matrices with a few dozen non-zero entries each. This
// engine computes their attribute vectors with the very sums of CoocSparse::Attributes, term for term and in the
// same order, so the results are the same bits; it only avoids the work that cannot change a sum: terms of zero
// marginals or distributions are skipped (adding an exact zero leaves a sum unchanged), buffers are reused from
// one matrix to the next, and the base-10 logarithms are remembered by argument. For any matrix; the symmetric
// counted matrices of the window analyses have a faster engine of their own (symmetric_cooccurrence.h).
#pragma once

#include <vector>

#include <korvane/criteria/shared/cooccurrence_attributes.h>
#include <korvane/criteria/shared/cooccurrence_distributions.h>
#include <korvane/criteria/shared/level_bits.h>
#include <korvane/criteria/shared/log10_cache.h>
#include <korvane/criteria/shared/product_entropy_lanes.h>
#include <korvane/criteria/shared/value_numbering.h>

namespace korvane {

class CoocEngine {
 public:
  CoocEngine();

  // Matrices whose last sums (the product entropy, a chain of one addition per pair of used levels) run side by
  // side.
  static constexpr int kLanes = ProductEntropyLanes::kLanes;

  // The attribute vector of the n x n matrix whose non-zero entries are `entries`, in row-major order, every
  // value finite and above 0; out[0..13] as CoocSparse(n, entries).Attributes(out) writes it.
  void Attributes(int n, const std::vector<CoocEntry>& entries, double* out);

  // The same, for several matrices at once: Start reads the entries (they may change as soon as it returns) and
  // writes out[0..13] except entries 2 and 12, which Finish writes for every matrix started since the last
  // Finish. A fifth Start finishes the four pending matrices first.
  void Start(int n, const std::vector<CoocEntry>& entries, double* out);
  void Finish();

 private:
  void NumberValues();
  void KeepProductTerms(ProductEntropyLanes::Lane& lane) const;

  ProductEntropyLanes lanes_;
  std::vector<double> logs_;            // log(p + eps) of every product of a distinct row and column value
  std::vector<int> rowIdOf_, colIdOf_;  // value position of every used level
  // log10(x + 0.00001), remembered by the bits of x; the entries of a matrix, whose few values repeat from
  // matrix to matrix, have a table of their own.
  Log10Cache cache_{15}, entryCache_{11};
  void Prepare(int n, const std::vector<CoocEntry>& entries);
  void Clear();
  double MarginalEntropy(const std::vector<double>& p, const std::vector<int>& used,
                         const std::vector<double>& logs) const;

  // The logarithms of the entries and the marginals over their used indices, in their order.
  void LookUpLogs(const std::vector<CoocEntry>& entries);
  std::vector<double> entryLogs_, rowLogs_, colLogs_;
  // Entries 0, 3, 4, 8, 13, -HXY1 in 11 and the sum of i j P(i, j).
  void EntrySums(const std::vector<CoocEntry>& entries, double* out, double& cross) const;

  int n_ = 0;
  bool symmetricMarginals_ = false;       // px and py hold the same values on the same levels
  std::vector<double> px_, py_;           // marginals
  std::vector<int> rowsUsed_, colsUsed_;  // their non-zero indices, increasing
  LevelBits colSeen_;
  CoocDistributions distributions_;
  // Product entropy work space: distinct marginal values, the position of each used level among them, terms.
  std::vector<double> rowValues_, colValues_;
  std::vector<int> rowIds_, colIds_;
  ValueNumbering numbering_;
};

}  // namespace korvane
