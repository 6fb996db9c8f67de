#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <korvane/criteria/shared/cooccurrence_engine.h>

namespace korvane {
namespace {

constexpr double kLogOffset = 0.00001;
// A NaN pattern: the engine never takes the logarithm of a NaN, so no argument matches an empty slot.
constexpr uint64_t kEmptyKey = ~uint64_t{0};

uint64_t Bits(double x) {
  uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  return bits;
}

}  // namespace

CoocEngine::CoocEngine()
    : cache_(size_t{1} << kCacheBits, CacheSlot{kEmptyKey, 0.0}),
      entryCache_(size_t{1} << kEntryCacheBits, CacheSlot{kEmptyKey, 0.0}) {}

double CoocEngine::Log(double x, std::vector<CacheSlot>& cache, int bits) {
  const uint64_t key = Bits(x);
  CacheSlot& slot = cache[(key * 0x9E3779B97F4A7C15ull) >> (64 - bits)];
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
    colSeen_.Resize(n_);
    diffSeen_.Resize(n_);
    sumSeen_.Resize(2 * n_ + 1);
  }
  // The row marginal of the current row is summed in a register: the same additions in the same order.
  int row = -1;
  double rowSum = 0.0;
  for (const CoocEntry& e : entries) {
    if (e.i != row) {
      if (row >= 0) px_[row] = rowSum;
      row = e.i;
      rowSum = px_[row];
    }
    rowSum += e.v;
    py_[e.j] += e.v;
    s_[e.i + e.j + 2] += e.v;
    d_[std::abs(e.i - e.j)] += e.v;
    if (rowsUsed_.empty() || rowsUsed_.back() != e.i) rowsUsed_.push_back(e.i);
    colSeen_.Set(e.j);
    sumSeen_.Set(e.i + e.j + 2);
    diffSeen_.Set(std::abs(e.i - e.j));
  }
  if (row >= 0) px_[row] = rowSum;
  colSeen_.TakeInto(colsUsed_);
  sumSeen_.TakeInto(sumsUsed_);
  diffSeen_.TakeInto(diffsUsed_);
  symmetricMarginals_ = colsUsed_ == rowsUsed_ &&
                        std::all_of(rowsUsed_.begin(), rowsUsed_.end(), [this](int i) { return px_[i] == py_[i]; });
}

void CoocEngine::Distinct(const std::vector<double>& p, const std::vector<int>& used, std::vector<double>& values,
                          std::vector<int>& ids) {
  // Positions in order of first appearance: the sum below looks terms up by position, so any numbering of the
  // distinct values gives the same terms in the same order.
  values.clear();
  ids.clear();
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

double CoocEngine::MarginalEntropy(const std::vector<double>& p, const std::vector<int>& used,
                                   const std::vector<double>& logs) const {
  double sum = 0.0;
  for (size_t k = 0; k < used.size(); ++k) sum += p[used[k]] * logs[k];
  return -sum;
}

void CoocEngine::NumberValues() {
  Distinct(px_, rowsUsed_, rowValues_, rowIds_);
  if (symmetricMarginals_) {
    colValues_ = rowValues_;
    colIds_ = rowIds_;
  } else {
    Distinct(py_, colsUsed_, colValues_, colIds_);
  }
  if (rowIdOf_.size() < px_.size()) {
    rowIdOf_.resize(px_.size());
    colIdOf_.resize(px_.size());
  }
  for (size_t r = 0; r < rowsUsed_.size(); ++r) rowIdOf_[rowsUsed_[r]] = rowIds_[r];
  for (size_t c = 0; c < colsUsed_.size(); ++c) colIdOf_[colsUsed_[c]] = colIds_[c];
  // log(px(i) py(j) + eps) for every pair of distinct values; a product of equal marginals is the same both ways.
  const size_t rows = rowValues_.size(), cols = colValues_.size();
  logs_.resize(rows * cols);
  for (size_t a = 0; a < rows; ++a) {
    for (size_t b = 0; b < cols; ++b) {
      if (symmetricMarginals_ && b < a) {
        logs_[a * cols + b] = logs_[b * cols + a];
      } else {
        logs_[a * cols + b] = Log(rowValues_[a] * colValues_[b]);
      }
    }
  }
}

void CoocEngine::KeepProductTerms(Lane& lane) const {
  // The term of (i, j) depends only on the value of row i and on column j: one row of terms per distinct row
  // value, read in the row-major order of the used levels when the lanes are summed.
  const size_t cols = colValues_.size();
  const size_t width = colsUsed_.size();
  lane.width = static_cast<int>(width);
  lane.values = static_cast<int>(rowValues_.size());
  lane.rowIds = rowIds_;
  lane.terms.resize(rowValues_.size() * width);
  for (size_t a = 0; a < rowValues_.size(); ++a) {
    for (size_t c = 0; c < width; ++c) {
      const size_t b = static_cast<size_t>(colIds_[c]);
      const double q = rowValues_[a] * colValues_[b];
      lane.terms[a * width + c] = q * logs_[a * cols + b];
    }
  }
}

void CoocEngine::Attributes(int n, const std::vector<CoocEntry>& entries, double* out) {
  Start(n, entries, out);
  Finish();
}

// The sums below are each computed in a function of its own that calls nothing, writing its results to memory at
// the end: no sum lives across a call (which would keep it in memory, one store and load per addition).

void CoocEngine::EntrySums(const std::vector<CoocEntry>& entries, double* out, double& cross) const {
  const size_t logWidth = colValues_.size();
  const size_t count = entries.size();
  double energy = 0.0, muVariance = 0.0, inverseDifference = 0.0, entropy = 0.0, diagonal = 0.0, products = 0.0;
  for (size_t k = 0; k < count; ++k) {
    const CoocEntry& e = entries[k];
    energy += e.v * e.v;
    muVariance += e.i * e.v;
    inverseDifference += e.v / (1 + (e.i - e.j) * (e.i - e.j));
    entropy += e.v * entryLogs_[k];
    products += static_cast<double>(e.i * e.j) * e.v;
    if (e.i == e.j) diagonal += e.v;
  }
  double variance = 0.0, hxy1Sum = 0.0;
  for (const CoocEntry& e : entries) {
    variance += (e.i - muVariance) * (e.i - muVariance) * e.v;
    hxy1Sum += e.v * logs_[static_cast<size_t>(rowIdOf_[e.i]) * logWidth + colIdOf_[e.j]];
  }
  out[0] = energy;
  out[3] = variance;
  out[4] = inverseDifference;
  out[8] = -entropy;
  out[11] = hxy1Sum;  // HXY1 negated, until the marginal entropies are known
  out[13] = diagonal;
  cross = products;
}

void CoocEngine::DistributionSums(double* out) const {
  double contrast = 0.0, s1 = 0.0, s2 = 0.0, differenceEntropy = 0.0;
  for (size_t u = 0; u < diffsUsed_.size(); ++u) {
    const int k = diffsUsed_[u];
    contrast += static_cast<double>(k * k) * d_[k];
    s1 += d_[k];
    s2 += d_[k] * d_[k];
    differenceEntropy += d_[k] * diffLogs_[u];
  }
  double sumAverage = 0.0, sumEntropy = 0.0;
  for (size_t u = 0; u < sumsUsed_.size(); ++u) {
    const int k = sumsUsed_[u];
    sumAverage += k * s_[k];
    sumEntropy += s_[k] * sumLogs_[u];
  }
  double sumVariance = 0.0;
  for (int k : sumsUsed_) sumVariance += (k - sumAverage) * (k - sumAverage) * s_[k];
  out[1] = contrast;
  out[5] = sumAverage;
  out[6] = sumVariance;
  out[7] = -sumEntropy;
  if (n_ == 0) {
    out[9] = 0.0;
  } else {
    const double n2 = static_cast<double>(n_) * n_;
    out[9] = (n2 * s2 - s1 * s1) / (n2 * n2);
  }
  out[10] = -differenceEntropy;
}

void CoocEngine::Start(int n, const std::vector<CoocEntry>& entries, double* out) {
  if (pending_ == kLanes) Finish();
  Prepare(n, entries);
  NumberValues();
  LookUpLogs(entries);
  double cross = 0.0;
  EntrySums(entries, out, cross);
  DistributionSums(out);

  const double hx = MarginalEntropy(px_, rowsUsed_, rowLogs_);
  // Equal marginals give the same sum, term for term.
  const double hy = symmetricMarginals_ ? hx : MarginalEntropy(py_, colsUsed_, colLogs_);
  const double divisor = hx > hy ? hx : hy;
  out[11] = divisor == 0.0 ? 0.0 : (out[8] - -out[11]) / divisor;

  Lane& lane = lanes_[static_cast<size_t>(pending_++)];
  lane.out = out;
  // Entry 2 is the correlation unless entry 12 turns out exactly 0; both wait for the product entropy.
  double mu = 0.0, second = 0.0;
  for (int i : rowsUsed_) mu += i * px_[i];
  for (int i : rowsUsed_) second += static_cast<double>(i * i) * px_[i];
  const double sigma = std::sqrt(std::fabs(second - mu * mu));
  lane.correlation = sigma * sigma != 0.0 ? (cross - mu * mu) / (sigma * sigma) : 0.0;
  KeepProductTerms(lane);
  Clear();
}

void CoocEngine::LookUpLogs(const std::vector<CoocEntry>& entries) {
  const auto fill = [](std::vector<double>& logs, size_t count, auto log) {
    if (logs.size() < count) logs.resize(count);
    for (size_t k = 0; k < count; ++k) logs[k] = log(k);
  };
  fill(entryLogs_, entries.size(), [&](size_t k) { return EntryLog(entries[k].v); });
  fill(diffLogs_, diffsUsed_.size(), [&](size_t k) { return Log(d_[diffsUsed_[k]]); });
  fill(sumLogs_, sumsUsed_.size(), [&](size_t k) { return Log(s_[sumsUsed_[k]]); });
  fill(rowLogs_, rowsUsed_.size(), [&](size_t k) { return Log(px_[rowsUsed_[k]]); });
  if (!symmetricMarginals_) fill(colLogs_, colsUsed_.size(), [&](size_t k) { return Log(py_[colsUsed_[k]]); });
}

void CoocEngine::Finish() {
  if (pending_ == 0) return;
  double sums[kLanes] = {0.0, 0.0, 0.0, 0.0};
  if (pending_ == 1) {
    const Lane& lane = lanes_[0];
    for (int rowId : lane.rowIds) {
      const double* row = &lane.terms[static_cast<size_t>(rowId) * lane.width];
      for (int c = 0; c < lane.width; ++c) sums[0] += row[c];
    }
  } else {
    SumLanes(sums);
  }
  for (int l = 0; l < pending_; ++l) {
    double* out = lanes_[static_cast<size_t>(l)].out;
    const double hxy2 = -sums[l];
    out[12] = std::sqrt(std::fabs(1.0 - std::exp(-2.0 * (hxy2 - out[8]))));
    out[2] = out[12] != 0.0 ? lanes_[static_cast<size_t>(l)].correlation : 0.0;
  }
  pending_ = 0;
}

void CoocEngine::SumLanes(double (&sums)[kLanes]) {
  // Every lane's terms are laid out on rows of a common width, its rows listed up to a common count; the room
  // left holds -0.0, which leaves any sum exactly as it is (x + -0.0 == x, signed zeros included). Each lane's
  // chain of additions thus stays in its own row-major order while the four chains run side by side.
  size_t width = 0, rows = 0;
  for (int l = 0; l < pending_; ++l) {
    width = std::max(width, static_cast<size_t>(lanes_[static_cast<size_t>(l)].width));
    rows = std::max(rows, lanes_[static_cast<size_t>(l)].rowIds.size());
  }
  for (int l = 0; l < kLanes; ++l) {
    Lane& lane = lanes_[static_cast<size_t>(l)];
    const bool used = l < pending_;
    const size_t values = used ? static_cast<size_t>(lane.values) : 0;
    const size_t laneWidth = used ? static_cast<size_t>(lane.width) : 0;
    std::vector<double>& padded = padded_[static_cast<size_t>(l)];
    padded.assign((values + 1) * width, -0.0);
    for (size_t a = 0; a < values; ++a) {
      std::copy_n(lane.terms.data() + a * laneWidth, laneWidth, padded.data() + a * width);
    }
    std::vector<const double*>& starts = rowPointers_[static_cast<size_t>(l)];
    starts.assign(rows, padded.data() + values * width);
    if (used) {
      for (size_t r = 0; r < lane.rowIds.size(); ++r) starts[r] = padded.data() + lane.rowIds[r] * width;
    }
  }
  double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
  for (size_t r = 0; r < rows; ++r) {
    const double* p0 = rowPointers_[0][r];
    const double* p1 = rowPointers_[1][r];
    const double* p2 = rowPointers_[2][r];
    const double* p3 = rowPointers_[3][r];
    for (size_t c = 0; c < width; ++c) {
      s0 += p0[c];
      s1 += p1[c];
      s2 += p2[c];
      s3 += p3[c];
    }
  }
  sums[0] = s0;
  sums[1] = s1;
  sums[2] = s2;
  sums[3] = s3;
}

}  // namespace korvane
