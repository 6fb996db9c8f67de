/*
 * Computes the co-occurrence attributes of an n x n matrix from its non-zero entries, given in
 * row-major order. The constructor sums the row and column marginals in entry order and lists the
 * levels where each marginal is non-zero. Most attributes are single sums over the entries, the
 * marginals, or the sum and difference distributions. Attributes builds the two distributions once
 * and passes them to the functions ending in Of. It writes entry 8, the entropy, before the two
 * information correlations that read it, and it fills entry 2 only after entry 12 is known.
 */
#include <algorithm>
#include <cmath>

#include <korvane/criteria/shared/cooccurrence_sparse.h>

namespace korvane {
namespace {

// Offset added to every logarithm argument, so that an entry of 0 contributes 0 to an entropy.
constexpr double kLogOffset = 0.00001;

// arg need not equal p: InfoCorrelation1Of passes the product of the two marginals as arg and the
// entry as p.
double PLogP(double p, double arg) { return p * std::log10(arg + kLogOffset); }

// p log(p + eps), skipped for p = 0: the term would be a zero, which leaves any sum unchanged.
double PLogPNonZero(double p) { return p == 0.0 ? 0.0 : PLogP(p, p); }

// A NaN marginal compares unequal to 0, so its level is listed as used.
std::vector<int> UsedLevels(const std::vector<double>& marginal) {
  std::vector<int> used;
  for (int i = 0; i < static_cast<int>(marginal.size()); ++i) {
    if (marginal[i] != 0.0) used.push_back(i);
  }
  return used;
}

// The distinct values of a marginal over its used levels, and the position of each used level's value among
// them. ok is false when a value is NaN (no order to sort by).
struct DistinctValues {
  // Sorting and then removing duplicates leaves each distinct value once; lower_bound then finds
  // each used level's position. For used values {0.25, 0.5, 0.25}, values is {0.25, 0.5} and ids
  // is {0, 1, 0}.
  DistinctValues(const std::vector<double>& marginal, const std::vector<int>& used) {
    for (int i : used) {
      if (std::isnan(marginal[i])) return;
      values.push_back(marginal[i]);
    }
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    for (int i : used) {
      ids.push_back(static_cast<int>(std::lower_bound(values.begin(), values.end(), marginal[i]) - values.begin()));
    }
    ok = true;
  }
  std::vector<double> values;
  std::vector<int> ids;
  bool ok = false;
};

}  // namespace

// -0.0 compares equal to 0.0 and is left out, while NaN compares unequal and is kept.
std::vector<CoocEntry> NonZeroEntries(const double* const* P, int N) {
  std::vector<CoocEntry> entries;
  for (int i = 0; i < N; ++i) {
    for (int j = 0; j < N; ++j) {
      if (P[i][j] != 0.0) entries.push_back({i, j, P[i][j]});
    }
  }
  return entries;
}

// Every e.i and e.j must lie in 0..n-1. entries_ is held by reference, so the caller's vector must
// outlive this object.
CoocSparse::CoocSparse(int n, const std::vector<CoocEntry>& entries)
    : n_(std::max(n, 0)), entries_(entries), px_(n_, 0.0), py_(n_, 0.0) {
  for (const CoocEntry& e : entries_) {
    px_[e.i] += e.v;
    py_[e.j] += e.v;
  }
  rowsUsed_ = UsedLevels(px_);
  colsUsed_ = UsedLevels(py_);
}

double CoocSparse::Energy() const {
  double sum = 0.0;
  for (const CoocEntry& e : entries_) sum += e.v * e.v;
  return sum;
}

double CoocSparse::Contrast() const { return ContrastOf(DifferenceDistribution()); }

// d must have at least n_ entries; k counts the distance from the diagonal, weighted by k squared.
double CoocSparse::ContrastOf(const std::vector<double>& d) const {
  double sum = 0.0;
  for (int k = 0; k < n_; ++k) sum += static_cast<double>(k * k) * d[k];
  return sum;
}

// Mean and spread come from the row marginal alone, summed over all n levels including zeros, and
// serve for both axes.
double CoocSparse::Correlation() const {
  double mu = 0.0;
  double second = 0.0;
  for (int i = 0; i < n_; ++i) mu += i * px_[i];
  for (int i = 0; i < n_; ++i) second += static_cast<double>(i * i) * px_[i];
  const double sigma = std::sqrt(std::fabs(second - mu * mu));
  double cross = 0.0;
  for (const CoocEntry& e : entries_) cross += static_cast<double>(e.i * e.j) * e.v;
  // No spread at all: the quotient is undefined and reads as 0. (A single level whose entries do not sum to 1
  // still has a spread, and a defined correlation.)
  if (sigma * sigma == 0.0) return 0.0;
  return (cross - mu * mu) / (sigma * sigma);
}

// mu is the row-weighted mean over the entries; a second pass then weights each squared deviation
// from it by the entry.
double CoocSparse::Variance() const {
  double mu = 0.0;
  for (const CoocEntry& e : entries_) mu += e.i * e.v;
  double sum = 0.0;
  for (const CoocEntry& e : entries_) sum += (e.i - mu) * (e.i - mu) * e.v;
  return sum;
}

// The denominator is an integer, at least 1, so no division by zero can occur.
double CoocSparse::InverseDifferenceMoment() const {
  double sum = 0.0;
  for (const CoocEntry& e : entries_) sum += e.v / (1 + (e.i - e.j) * (e.i - e.j));
  return sum;
}

// i + j + 2 runs from 2 to 2n; for n = 3, i = j = 2 lands on index 6 = 2n, the last of the 2n + 1
// slots, and slots 0 and 1 stay 0.
std::vector<double> CoocSparse::SumDistribution() const {
  std::vector<double> s(2 * static_cast<size_t>(n_) + 1, 0.0);
  for (const CoocEntry& e : entries_) s[e.i + e.j + 2] += e.v;
  return s;
}

// |i - j| is at most n - 1, so n_ slots are enough.
std::vector<double> CoocSparse::DifferenceDistribution() const {
  std::vector<double> d(n_, 0.0);
  for (const CoocEntry& e : entries_) d[std::abs(e.i - e.j)] += e.v;
  return d;
}

double CoocSparse::SumAverage() const { return SumAverageOf(SumDistribution()); }

double CoocSparse::SumAverageOf(const std::vector<double>& s) const {
  double sum = 0.0;
  for (int k = 2; k <= 2 * n_; ++k) sum += k * s[k];
  return sum;
}

double CoocSparse::SumVariance(double c) const { return SumVarianceOf(SumDistribution(), c); }

// c is the centre; Attributes passes the sum average here.
double CoocSparse::SumVarianceOf(const std::vector<double>& s, double c) const {
  double sum = 0.0;
  for (int k = 2; k <= 2 * n_; ++k) sum += (k - c) * (k - c) * s[k];
  return sum;
}

double CoocSparse::SumEntropy() const { return SumEntropyOf(SumDistribution()); }

// Zero bins of s are skipped, since the logarithm of the offset alone would otherwise enter the
// sum.
double CoocSparse::SumEntropyOf(const std::vector<double>& s) const {
  double sum = 0.0;
  for (int k = 2; k <= 2 * n_; ++k) sum += PLogPNonZero(s[k]);
  return -sum;
}

double CoocSparse::Entropy() const {
  double sum = 0.0;
  for (const CoocEntry& e : entries_) sum += PLogP(e.v, e.v);
  return -sum;
}

double CoocSparse::DifferenceVariance() const { return DifferenceVarianceOf(DifferenceDistribution()); }

// Computes (N^2 sum d^2 - (sum d)^2) / N^4; with N = 0 this would be 0 / 0, hence the early
// return.
double CoocSparse::DifferenceVarianceOf(const std::vector<double>& d) const {
  if (n_ == 0) return 0.0;
  double s1 = 0.0;
  double s2 = 0.0;
  for (int k = 0; k < n_; ++k) s1 += d[k];
  for (int k = 0; k < n_; ++k) s2 += d[k] * d[k];
  // N^2 and N^4 in double: N^4 overflows an int from N = 216 on.
  const double n2 = static_cast<double>(n_) * n_;
  return (n2 * s2 - s1 * s1) / (n2 * n2);
}

double CoocSparse::DifferenceEntropy() const { return DifferenceEntropyOf(DifferenceDistribution()); }

double CoocSparse::DifferenceEntropyOf(const std::vector<double>& d) const {
  double sum = 0.0;
  for (int k = 0; k < n_; ++k) sum += PLogPNonZero(d[k]);
  return -sum;
}

// Only used levels enter, which matches the full loop because a zero marginal adds nothing.
double CoocSparse::MarginalEntropy(const std::vector<double>& p, const std::vector<int>& used) const {
  double sum = 0.0;
  for (int i : used) sum += PLogP(p[i], p[i]);
  return -sum;
}

double CoocSparse::ProductEntropy() const {
  // A term depends only on the two marginal values: it is computed once for every distinct pair of values met,
  // then the terms are added in row-major order, so the sum is that of the plain double loop.
  const DistinctValues rows(px_, rowsUsed_);
  const DistinctValues cols(py_, colsUsed_);
  // A NaN value cannot be sorted, so the plain double loop is used instead.
  if (!rows.ok || !cols.ok) return DirectProductEntropy();
  const size_t width = cols.values.size();
  std::vector<double> terms(rows.values.size() * width);
  for (size_t a = 0; a < rows.values.size(); ++a) {
    for (size_t b = 0; b < width; ++b) {
      const double q = rows.values[a] * cols.values[b];
      terms[a * width + b] = PLogP(q, q);
    }
  }
  double sum = 0.0;
  // Rows follow rowsUsed_ and columns follow colsUsed_, as in DirectProductEntropy. Each term is
  // computed from the same q, so the additions are identical.
  for (int rowId : rows.ids) {
    const double* row = &terms[static_cast<size_t>(rowId) * width];
    for (int colId : cols.ids) sum += row[colId];
  }
  return -sum;
}

double CoocSparse::DirectProductEntropy() const {
  double sum = 0.0;
  for (int i : rowsUsed_) {
    for (int j : colsUsed_) {
      const double q = px_[i] * py_[j];
      sum += PLogP(q, q);
    }
  }
  return -sum;
}

double CoocSparse::InfoCorrelation1() const { return InfoCorrelation1Of(Entropy()); }

// Each entry's logarithm is taken of px(i) py(j), not of the entry itself; that sum gives HXY1.
double CoocSparse::InfoCorrelation1Of(double hxy) const {
  double sum = 0.0;
  for (const CoocEntry& e : entries_) sum += PLogP(e.v, px_[e.i] * py_[e.j]);
  const double hxy1 = -sum;
  const double hx = MarginalEntropy(px_, rowsUsed_);
  const double hy = MarginalEntropy(py_, colsUsed_);
  const double divisor = hx > hy ? hx : hy;
  // Only an all-zero matrix has both marginal entropies 0: no information, measure 0.
  if (divisor == 0.0) return 0.0;
  return (hxy - hxy1) / divisor;
}

double CoocSparse::InfoCorrelation2() const { return InfoCorrelation2Of(Entropy()); }

// fabs keeps the root real when the exponential exceeds 1, that is when HXY2 is below HXY.
double CoocSparse::InfoCorrelation2Of(double hxy) const {
  const double hxy2 = ProductEntropy();
  return std::sqrt(std::fabs(1.0 - std::exp(-2.0 * (hxy2 - hxy))));
}

double CoocSparse::Diagonal() const {
  double sum = 0.0;
  for (const CoocEntry& e : entries_) {
    if (e.i == e.j) sum += e.v;
  }
  return sum;
}

// Levels count from 1, and each axis uses its own marginal for its mean and spread.
double CoocSparse::AbsoluteCorrelation() const {
  double mx = 0.0;
  double my = 0.0;
  double sx = 0.0;
  double sy = 0.0;
  for (int i = 0; i < n_; ++i) mx += (i + 1) * px_[i];
  for (int i = 0; i < n_; ++i) sx += static_cast<double>((i + 1) * (i + 1)) * px_[i];
  for (int j = 0; j < n_; ++j) my += (j + 1) * py_[j];
  for (int j = 0; j < n_; ++j) sy += static_cast<double>((j + 1) * (j + 1)) * py_[j];
  const double sigmaX = std::sqrt(std::fabs(sx - mx * mx));
  const double sigmaY = std::sqrt(std::fabs(sy - my * my));
  double s = 0.0;
  for (const CoocEntry& e : entries_) s += static_cast<double>((e.i + 1) * (e.j + 1)) * e.v;
  // A zero product of spreads: the quotient is undefined and reads as 0.
  if (sigmaX * sigmaY == 0.0) return 0.0;
  return std::fabs(s - mx * my) / (sigmaX * sigmaY);
}

// Sums, per row, the entries on or below the diagonal; starting from 0.0 makes the result 0 when
// there are no entries.
double CoocSparse::MaxTriangleRowSum() const {
  std::vector<double> partial(n_, 0.0);
  for (const CoocEntry& e : entries_) {
    if (e.j <= e.i) partial[e.i] += e.v;
  }
  double best = 0.0;
  for (double v : partial) best = std::max(best, v);
  return best;
}

// t = 4 N^2 divides every term of the means and variances, while cross is left undivided and t
// multiplies the divisor instead.
double CoocSparse::NormalisedCorrelation() const {
  const double t = 4.0 * n_ * n_;
  if (t == 0.0) return 0.0;
  double mx = 0.0;
  double my = 0.0;
  for (const CoocEntry& e : entries_) mx += (e.i + 1) * e.v / t;
  for (const CoocEntry& e : entries_) my += (e.j + 1) * e.v / t;
  double vx = 0.0;
  double vy = 0.0;
  double cross = 0.0;
  for (const CoocEntry& e : entries_) {
    const double dx = e.i + 1 - mx;
    const double dy = e.j + 1 - my;
    vx += dx * dx * e.v / t;
    vy += dy * dy * e.v / t;
    cross += dx * dy * e.v;
  }
  const double divisor = std::sqrt(vx) * std::sqrt(vy) * t;
  if (divisor == 0.0) return 0.0;
  return std::fabs(cross) / divisor;
}

// Entry 5 must precede entry 6, which takes it as its centre; entries 11 and 12 both read entry 8.
void CoocSparse::Attributes(double* out) const {
  const std::vector<double> s = SumDistribution();
  const std::vector<double> d = DifferenceDistribution();
  out[0] = Energy();
  out[1] = ContrastOf(d);
  out[3] = Variance();
  out[4] = InverseDifferenceMoment();
  out[5] = SumAverageOf(s);
  out[6] = SumVarianceOf(s, out[5]);
  out[7] = SumEntropyOf(s);
  out[8] = Entropy();
  out[9] = DifferenceVarianceOf(d);
  out[10] = DifferenceEntropyOf(d);
  out[11] = InfoCorrelation1Of(out[8]);
  out[12] = InfoCorrelation2Of(out[8]);
  // A single non-zero entry gives exactly 0 for entry 12: its correlation is then 0.
  out[2] = out[12] == 0.0 ? 0.0 : Correlation();
  out[13] = Diagonal();
}

}  // namespace korvane
