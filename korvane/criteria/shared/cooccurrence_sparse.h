// Internal: co-occurrence attributes computed from the non-zero entries of a matrix.
//
// A window matrix of a x a pixels has at most a few hundred non-zero entries out of up to 256 x 256, so the
// attributes are computed from the list of non-zero entries in row-major order. An entry of 0 adds exactly 0 to
// every sum of the attributes, so the results are bit for bit those of the full row-major sums over the matrix.
#pragma once

#include <vector>

#include <korvane/criteria/shared/cooccurrence_attributes.h>

namespace korvane {

// The non-zero entries of P[0..N-1][0..N-1], in row-major order.
std::vector<CoocEntry> NonZeroEntries(const double* const* P, int N);

// Marginals and attributes of an N x N matrix given by its non-zero entries in row-major order.
class CoocSparse {
 public:
  CoocSparse(int n, const std::vector<CoocEntry>& entries);

  double Energy() const;
  double Contrast() const;
  double Correlation() const;
  double Variance() const;
  double InverseDifferenceMoment() const;
  double SumAverage() const;
  double SumVariance(double c) const;
  double SumEntropy() const;
  double Entropy() const;
  double DifferenceVariance() const;
  double DifferenceEntropy() const;
  double InfoCorrelation1() const;
  double InfoCorrelation2() const;
  double Diagonal() const;
  double AbsoluteCorrelation() const;
  double MaxTriangleRowSum() const;
  double NormalisedCorrelation() const;

  // True when both marginals have at least two non-zero levels: the correlations are then defined.
  bool HasSpread() const { return rowsUsed_.size() >= 2 && colsUsed_.size() >= 2; }

  // The 14 attributes in their fixed order (see cooccurrence_attributes.h).
  void Attributes(double* out) const;

 private:
  std::vector<double> SumDistribution() const;         // s(k) at index k, k = 2..2N; 2N + 1 entries
  std::vector<double> DifferenceDistribution() const;  // d(k) at index k, k = 0..N-1
  double ContrastOf(const std::vector<double>& d) const;
  double SumAverageOf(const std::vector<double>& s) const;
  double SumVarianceOf(const std::vector<double>& s, double c) const;
  double SumEntropyOf(const std::vector<double>& s) const;
  double DifferenceVarianceOf(const std::vector<double>& d) const;
  double DifferenceEntropyOf(const std::vector<double>& d) const;
  double InfoCorrelation1Of(double hxy) const;
  double InfoCorrelation2Of(double hxy) const;
  double MarginalEntropy(const std::vector<double>& p, const std::vector<int>& used) const;
  double ProductEntropy() const;  // HXY2
  double DirectProductEntropy() const;

  int n_;
  const std::vector<CoocEntry>& entries_;
  std::vector<double> px_;
  std::vector<double> py_;
  std::vector<int> rowsUsed_;  // levels i with px(i) != 0, increasing
  std::vector<int> colsUsed_;  // levels j with py(j) != 0, increasing
};

}  // namespace korvane
