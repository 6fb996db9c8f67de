// Internal: the attribute vectors of symmetric co-occurrence matrices given by their counts.
//
// The window matrices of the class analysis and of the image series meet every pair of pixels from both of its
// ends, so their counts are symmetric. This engine computes their attribute vectors with the very sums of
// CoocSparse::Attributes, term for term and in the same order, so the results are the same bits; it takes what
// symmetry and counts offer:
// - the column marginal is the row marginal: py(j) adds P(0, j), P(1, j) ... which are P(j, 0), P(j, 1) ..., the
//   terms of px(j) in the same order; so HY is HX and the products of marginals are symmetric;
// - an entry's value, square and entropy term are looked up by count (CountTerms);
// - the sums over the entries run in two passes instead of one pass per attribute;
// - the product entropies of up to four matrices are summed side by side (ProductEntropyLanes).
#pragma once

#include <vector>

#include <korvane/criteria/shared/cooccurrence_distributions.h>
#include <korvane/criteria/shared/count_terms.h>
#include <korvane/criteria/shared/log10_cache.h>
#include <korvane/criteria/shared/product_entropy_lanes.h>
#include <korvane/criteria/shared/value_numbering.h>

namespace korvane {

class SymmetricCoocEngine {
 public:
  explicit SymmetricCoocEngine(CountTerms::ValueOf value) : terms_(value) {}

  // Starts the n x n matrix whose non-zero counts are `entries` in row-major order, symmetric (count (i, j) ==
  // count (j, i)), each at most `pairs`: writes out[0..13], except entries 2 and 12, which Finish writes. Its
  // attribute vector is that of CoocSparse(n, values) for the entries' values value(diagonal, count, pairs).
  // The entries may change as soon as Start returns. A fifth Start finishes the four pending matrices first.
  void Start(int n, const std::vector<CountEntry>& entries, int pairs, double* out);
  void Finish() { lanes_.Finish(); }

 private:
  // Entries 0, 4, 8, 13 and the sums that the second pass needs; fills the marginal and the distributions.
  void FirstPass(const std::vector<CountEntry>& entries, int pairs, double* out);
  void EntrySums(const std::vector<CountEntry>& entries, double* out);
  void RowSums(const std::vector<CountEntry>& entries);
  // log(px(i) px(j) + eps) for every pair of distinct marginal values, and HX.
  double NumberValues();
  // Entries 3 and 11 (the latter before its division).
  void SecondPass(const std::vector<CountEntry>& entries, double* out) const;
  double Correlation() const;
  void KeepProductTerms(ProductEntropyLanes::Lane& lane) const;

  CountTerms terms_;
  Log10Cache logs_{15};
  CoocDistributions distributions_;
  ValueNumbering numbering_;
  ProductEntropyLanes lanes_;

  std::vector<double> values_;                // the value of every entry, in order
  std::vector<CountTerms::Term> entryTerms_;  // and its terms
  std::vector<int> used_;                     // the rows with an entry, increasing
  std::vector<double> px_;                    // their marginal values
  double mu_ = 0.0, cross_ = 0.0;
  std::vector<double> distinct_;     // the distinct marginal values
  std::vector<int> ids_;             // position of each used row's value among them
  std::vector<int> idOf_;            // the same, by level
  std::vector<double> productLogs_;  // distinct x distinct
};

}  // namespace korvane
