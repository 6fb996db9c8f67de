/*
 * Computes fourteen texture attributes of a sparse co-occurrence matrix given as (i, j, v) entries
 * over n levels. Prepare folds the entries into row and column marginals and into sum and
 * difference histograms, and records which slots it touched. Attributes reads these and writes
 * out[0..13]. Clear then zeroes only the touched slots, so the buffers stay all zero between
 * calls. Log memoises log10 by the argument's exact bits, and Distinct groups equal marginal
 * values so that ProductEntropy needs one logarithm per distinct pair.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <korvane/criteria/global/cooccurrence_engine.h>

namespace korvane {
namespace {

// Added to every argument of log10, so a zero probability gives log10(0.00001) = -5 instead of
// minus infinity.
constexpr double kLogOffset = 0.00001;
constexpr int kCacheBits = 15;
// A NaN pattern: the engine never takes the logarithm of a NaN, so no argument matches an empty slot.
constexpr uint64_t kEmptyKey = ~uint64_t{0};

uint64_t Bits(double x) {
  uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  return bits;
}

}  // namespace

CoocEngine::CoocEngine() : cache_(size_t{1} << kCacheBits, CacheSlot{kEmptyKey, 0.0}) {}

double CoocEngine::Log(double x) {
  const uint64_t key = Bits(x);
  // Direct-mapped: a colliding argument overwrites the slot and is recomputed, so the result is
  // always log10(x + kLogOffset) whatever the hit rate.
  CacheSlot& slot = cache_[(key * 0x9E3779B97F4A7C15ull) >> (64 - kCacheBits)];
  if (slot.key != key) {
    slot.key = key;
    slot.value = std::log10(x + kLogOffset);
  }
  return slot.value;
}

void CoocEngine::Prepare(int n, const std::vector<CoocEntry>& entries) {
  n_ = std::max(n, 0);
  // Buffers only grow; when they already fit, the previous Clear has left them zero, so nothing is
  // reset here.
  if (static_cast<int>(px_.size()) < n_) {
    px_.assign(n_, 0.0);
    py_.assign(n_, 0.0);
    d_.assign(n_, 0.0);
    // Sums use index i + j + 2, at most 2(n - 1) + 2 = 2n, hence 2n + 1 slots; i = j = 0, for
    // example, lands at 2.
    s_.assign(2 * static_cast<size_t>(n_) + 1, 0.0);
    colSeen_.Resize(n_);
    diffSeen_.Resize(n_);
    sumSeen_.Resize(2 * n_ + 1);
  }
  for (const CoocEntry& e : entries) {
    px_[e.i] += e.v;
    py_[e.j] += e.v;
    s_[e.i + e.j + 2] += e.v;
    d_[std::abs(e.i - e.j)] += e.v;
    // Only consecutive repeats are dropped, so each row is listed once only when the entries come
    // grouped by i.
    if (rowsUsed_.empty() || rowsUsed_.back() != e.i) rowsUsed_.push_back(e.i);
    colSeen_.Set(e.j);
    sumSeen_.Set(e.i + e.j + 2);
    diffSeen_.Set(std::abs(e.i - e.j));
  }
  colSeen_.TakeInto(colsUsed_);
  sumSeen_.TakeInto(sumsUsed_);
  diffSeen_.TakeInto(diffsUsed_);
  // When both marginals cover the same levels with equal values, HY and the column distinct values
  // reuse the row results.
  symmetricMarginals_ = colsUsed_ == rowsUsed_ &&
                        std::all_of(rowsUsed_.begin(), rowsUsed_.end(), [this](int i) { return px_[i] == py_[i]; });
}

void CoocEngine::Distinct(const std::vector<double>& p, const std::vector<int>& used, std::vector<double>& values,
                          std::vector<int>& ids) {
  // Positions in order of first appearance: the sum below looks terms up by position, so any numbering of the
  // distinct values gives the same terms in the same order.
  values.clear();
  ids.clear();
  // The size is a power of two, at least twice the used count and at least 16: 20 used levels give
  // 64 slots, so linear probing stays at most half full.
  size_t size = 16;
  while (size < 2 * used.size()) size *= 2;
  if (valueSlots_.size() < size) valueSlots_.assign(size, ValueSlot{kEmptyKey, 0});
  const size_t mask = size - 1;
  for (int i : used) {
    const uint64_t key = Bits(p[i]);
    size_t slot = (key * 0x9E3779B97F4A7C15ull) >> 40 & mask;
    while (valueSlots_[slot].key != key && valueSlots_[slot].key != kEmptyKey) slot = (slot + 1) & mask;
    if (valueSlots_[slot].key == kEmptyKey) {
      valueSlots_[slot] = {key, static_cast<int>(values.size())};
      slotsTaken_.push_back(slot);
      values.push_back(p[i]);
    }
    ids.push_back(valueSlots_[slot].id);
  }
  // Emptying only the taken slots leaves the table empty for the next call without clearing all of
  // it.
  for (size_t slot : slotsTaken_) valueSlots_[slot].key = kEmptyKey;
  slotsTaken_.clear();
}

void CoocEngine::Clear() {
  for (int i : rowsUsed_) px_[i] = 0.0;
  for (int j : colsUsed_) py_[j] = 0.0;
  for (int k : sumsUsed_) s_[k] = 0.0;
  for (int k : diffsUsed_) d_[k] = 0.0;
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
  // With 100 rows and 100 columns that hold 3 distinct values each, this takes 9 logarithms, yet
  // the loop below still adds all 10,000 terms in row-major order.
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
  // A second pass is needed because variance uses muVariance, which is complete only after the
  // first loop.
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
  // hxy1Sum is negated inside, so this is (out[8] + hxy1Sum) / max(hx, hy), and it is zero when
  // both entropies are zero.
  out[11] = divisor == 0.0 ? 0.0 : (out[8] - -hxy1Sum) / divisor;
  const double hxy2 = ProductEntropy();
  out[12] = std::sqrt(std::fabs(1.0 - std::exp(-2.0 * (hxy2 - out[8]))));

  // Set after out[12] because it is computed only when out[12] is nonzero; the row marginal gives
  // both its mean and its spread.
  out[2] = 0.0;
  if (out[12] != 0.0) {
    double mu = 0.0, second = 0.0;
    for (int i : rowsUsed_) mu += i * px_[i];
    for (int i : rowsUsed_) second += static_cast<double>(i * i) * px_[i];
    const double sigma = std::sqrt(std::fabs(second - mu * mu));
    if (sigma * sigma != 0.0) out[2] = (cross - mu * mu) / (sigma * sigma);
  }
  out[13] = diagonal;
  // Restores the all-zero buffers that the next Prepare relies on.
  Clear();
}

}  // namespace korvane
