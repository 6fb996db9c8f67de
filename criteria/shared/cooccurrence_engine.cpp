#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <korvane/criteria/shared/cooccurrence_engine.h>

namespace korvane {
namespace {

constexpr double kLogOffset = 0.00001;
constexpr int kCacheBits = 15;
// A NaN pattern: the engine never takes the logarithm of a NaN, so no argument matches an empty slot.
constexpr uint64_t kEmptyKey = ~uint64_t{0};

uint64_t Bits(double x) {
  uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  return bits;
}

// Marks index k as used (once) in `used`.
void Touch(std::vector<unsigned char>& seen, std::vector<int>& used, int k) {
  if (!seen[k]) {
    seen[k] = 1;
    used.push_back(k);
  }
}

// Sorted distinct values of p over `used`, and each used level's position among them.
void Distinct(const std::vector<double>& p, const std::vector<int>& used, std::vector<double>& values,
              std::vector<int>& ids) {
  values.clear();
  ids.clear();
  for (int i : used) values.push_back(p[i]);
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
  for (int i : used) {
    ids.push_back(static_cast<int>(std::lower_bound(values.begin(), values.end(), p[i]) - values.begin()));
  }
}

}  // namespace

CoocEngine::CoocEngine() : cache_(size_t{1} << kCacheBits, CacheSlot{kEmptyKey, 0.0}) {}

double CoocEngine::Log(double x) {
  const uint64_t key = Bits(x);
  CacheSlot& slot = cache_[(key * 0x9E3779B97F4A7C15ull) >> (64 - kCacheBits)];
  if (slot.key != key) {
    slot.key = key;
    slot.value = std::log10(x + kLogOffset);
  }
  return slot.value;
}

void CoocEngine::Prepare(int n, const std::vector<CoocEntry>& entries) {
  n_ = std::max(n, 0);
  if (static_cast<int>(px_.size()) < n_) {
    px_.assign(n_, 0.0);
    py_.assign(n_, 0.0);
    d_.assign(n_, 0.0);
    s_.assign(2 * static_cast<size_t>(n_) + 1, 0.0);
    colSeen_.assign(n_, 0);
    diffSeen_.assign(n_, 0);
    sumSeen_.assign(2 * static_cast<size_t>(n_) + 1, 0);
  }
  for (const CoocEntry& e : entries) {
    px_[e.i] += e.v;
    py_[e.j] += e.v;
    s_[e.i + e.j + 2] += e.v;
    d_[std::abs(e.i - e.j)] += e.v;
    if (rowsUsed_.empty() || rowsUsed_.back() != e.i) rowsUsed_.push_back(e.i);
    Touch(colSeen_, colsUsed_, e.j);
    Touch(sumSeen_, sumsUsed_, e.i + e.j + 2);
    Touch(diffSeen_, diffsUsed_, std::abs(e.i - e.j));
  }
  // A symmetric matrix uses the same columns as rows: no sort needed then.
  const bool sameLevels = colsUsed_.size() == rowsUsed_.size() &&
                          std::all_of(rowsUsed_.begin(), rowsUsed_.end(), [this](int i) { return colSeen_[i] != 0; });
  if (sameLevels) {
    colsUsed_ = rowsUsed_;
  } else {
    std::sort(colsUsed_.begin(), colsUsed_.end());
  }
  symmetricMarginals_ =
      sameLevels && std::all_of(rowsUsed_.begin(), rowsUsed_.end(), [this](int i) { return px_[i] == py_[i]; });
  std::sort(sumsUsed_.begin(), sumsUsed_.end());
  std::sort(diffsUsed_.begin(), diffsUsed_.end());
}

void CoocEngine::Clear() {
  for (int i : rowsUsed_) px_[i] = 0.0;
  for (int j : colsUsed_) py_[j] = 0.0, colSeen_[j] = 0;
  for (int k : sumsUsed_) s_[k] = 0.0, sumSeen_[k] = 0;
  for (int k : diffsUsed_) d_[k] = 0.0, diffSeen_[k] = 0;
  rowsUsed_.clear();
  colsUsed_.clear();
  sumsUsed_.clear();
  diffsUsed_.clear();
}

double CoocEngine::MarginalEntropy(const std::vector<double>& p, const std::vector<int>& used) {
  double sum = 0.0;
  for (int i : used) sum += p[i] * Log(p[i]);
  return -sum;
}

double CoocEngine::ProductEntropy() {
  // The term of (i, j) depends only on the two marginal values: one term per distinct pair of values, added in
  // row-major order of the used levels.
  Distinct(px_, rowsUsed_, rowValues_, rowIds_);
  if (symmetricMarginals_) {
    colValues_ = rowValues_;
    colIds_ = rowIds_;
  } else {
    Distinct(py_, colsUsed_, colValues_, colIds_);
  }
  const size_t width = colValues_.size();
  terms_.resize(rowValues_.size() * width);
  for (size_t a = 0; a < rowValues_.size(); ++a) {
    for (size_t b = 0; b < width; ++b) {
      const double q = rowValues_[a] * colValues_[b];
      terms_[a * width + b] = q * Log(q);
    }
  }
  double sum = 0.0;
  for (int rowId : rowIds_) {
    const double* row = &terms_[static_cast<size_t>(rowId) * width];
    for (int colId : colIds_) sum += row[colId];
  }
  return -sum;
}

void CoocEngine::Attributes(int n, const std::vector<CoocEntry>& entries, double* out) {
  Prepare(n, entries);
  double energy = 0.0, muVariance = 0.0, inverseDifference = 0.0, entropy = 0.0, diagonal = 0.0, cross = 0.0;
  for (const CoocEntry& e : entries) {
    energy += e.v * e.v;
    muVariance += e.i * e.v;
    inverseDifference += e.v / (1 + (e.i - e.j) * (e.i - e.j));
    entropy += e.v * Log(e.v);
    cross += static_cast<double>(e.i * e.j) * e.v;
    if (e.i == e.j) diagonal += e.v;
  }
  double variance = 0.0, hxy1Sum = 0.0;
  for (const CoocEntry& e : entries) {
    variance += (e.i - muVariance) * (e.i - muVariance) * e.v;
    hxy1Sum += e.v * Log(px_[e.i] * py_[e.j]);
  }
  double contrast = 0.0, s1 = 0.0, s2 = 0.0, differenceEntropy = 0.0;
  for (int k : diffsUsed_) {
    contrast += static_cast<double>(k * k) * d_[k];
    s1 += d_[k];
    s2 += d_[k] * d_[k];
    differenceEntropy += d_[k] * Log(d_[k]);
  }
  double sumAverage = 0.0, sumEntropy = 0.0;
  for (int k : sumsUsed_) {
    sumAverage += k * s_[k];
    sumEntropy += s_[k] * Log(s_[k]);
  }
  double sumVariance = 0.0;
  for (int k : sumsUsed_) sumVariance += (k - sumAverage) * (k - sumAverage) * s_[k];

  out[0] = energy;
  out[1] = contrast;
  out[3] = variance;
  out[4] = inverseDifference;
  out[5] = sumAverage;
  out[6] = sumVariance;
  out[7] = -sumEntropy;
  out[8] = -entropy;
  if (n_ == 0) {
    out[9] = 0.0;
  } else {
    const double n2 = static_cast<double>(n_) * n_;
    out[9] = (n2 * s2 - s1 * s1) / (n2 * n2);
  }
  out[10] = -differenceEntropy;

  const double hx = MarginalEntropy(px_, rowsUsed_);
  // Equal marginals give the same sum, term for term.
  const double hy = symmetricMarginals_ ? hx : MarginalEntropy(py_, colsUsed_);
  const double divisor = hx > hy ? hx : hy;
  out[11] = divisor == 0.0 ? 0.0 : (out[8] - -hxy1Sum) / divisor;
  const double hxy2 = ProductEntropy();
  out[12] = std::sqrt(std::fabs(1.0 - std::exp(-2.0 * (hxy2 - out[8]))));

  out[2] = 0.0;
  if (out[12] != 0.0) {
    double mu = 0.0, second = 0.0;
    for (int i : rowsUsed_) mu += i * px_[i];
    for (int i : rowsUsed_) second += static_cast<double>(i * i) * px_[i];
    const double sigma = std::sqrt(std::fabs(second - mu * mu));
    if (sigma * sigma != 0.0) out[2] = (cross - mu * mu) / (sigma * sigma);
  }
  out[13] = diagonal;
  Clear();
}

}  // namespace korvane
