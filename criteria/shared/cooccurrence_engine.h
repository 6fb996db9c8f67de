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

namespace korvane {

class CoocEngine {
 public:
  CoocEngine();

  // The attribute vector of the n x n matrix whose non-zero entries are `entries`, in row-major order, every
  // value finite and above 0; out[0..13] as CoocSparse(n, entries).Attributes(out) writes it.
  void Attributes(int n, const std::vector<CoocEntry>& entries, double* out);

 private:
  // log10(x + 0.00001), remembered by the bits of x.
  double Log(double x);
  void Prepare(int n, const std::vector<CoocEntry>& entries);
  void Clear();
  double ProductEntropy();
  double MarginalEntropy(const std::vector<double>& p, const std::vector<int>& used);

  struct CacheSlot {
    uint64_t key;
    double value;
  };
  std::vector<CacheSlot> cache_;

  int n_ = 0;
  bool symmetricMarginals_ = false;                              // px and py hold the same values on the same levels
  std::vector<double> px_, py_, s_, d_;                          // marginals; sum and difference distributions
  std::vector<int> rowsUsed_, colsUsed_, sumsUsed_, diffsUsed_;  // their non-zero indices, increasing
  std::vector<unsigned char> colSeen_, sumSeen_, diffSeen_;
  // Product entropy work space: distinct marginal values, the position of each used level among them, terms.
  std::vector<double> rowValues_, colValues_, terms_;
  std::vector<int> rowIds_, colIds_;
};

}  // namespace korvane
