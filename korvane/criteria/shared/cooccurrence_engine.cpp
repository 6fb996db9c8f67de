#include <algorithm>
#include <cmath>

#include <korvane/criteria/shared/cooccurrence_engine.h>

namespace korvane {

CoocEngine::CoocEngine() = default;

void CoocEngine::Prepare(int n, const std::vector<CoocEntry>& entries) {
  n_ = std::max(n, 0);
  if (static_cast<int>(px_.size()) < n_) {
    px_.assign(n_, 0.0);
    py_.assign(n_, 0.0);
    colSeen_.Resize(n_);
  }
  distributions_.Reserve(n_);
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
    distributions_.Add(e.i, e.j, e.v);
    if (rowsUsed_.empty() || rowsUsed_.back() != e.i) rowsUsed_.push_back(e.i);
    colSeen_.Set(e.j);
  }
  if (row >= 0) px_[row] = rowSum;
  colSeen_.TakeInto(colsUsed_);
  symmetricMarginals_ = colsUsed_ == rowsUsed_ &&
                        std::all_of(rowsUsed_.begin(), rowsUsed_.end(), [this](int i) { return px_[i] == py_[i]; });
}

void CoocEngine::Clear() {
  for (int i : rowsUsed_) px_[i] = 0.0;
  for (int j : colsUsed_) py_[j] = 0.0;
  rowsUsed_.clear();
  colsUsed_.clear();
}

double CoocEngine::MarginalEntropy(const std::vector<double>& p, const std::vector<int>& used,
                                   const std::vector<double>& logs) const {
  double sum = 0.0;
  for (size_t k = 0; k < used.size(); ++k) sum += p[used[k]] * logs[k];
  return -sum;
}

void CoocEngine::NumberValues() {
  // Positions in order of first appearance: the sums look terms up by position, so any numbering of the distinct
  // values gives the same terms in the same order.
  numbering_.Number(
      rowsUsed_.size(), [this](size_t r) { return px_[rowsUsed_[r]]; }, rowValues_, rowIds_);
  if (symmetricMarginals_) {
    colValues_ = rowValues_;
    colIds_ = rowIds_;
  } else {
    numbering_.Number(
        colsUsed_.size(), [this](size_t c) { return py_[colsUsed_[c]]; }, colValues_, colIds_);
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
        logs_[a * cols + b] = cache_.Of(rowValues_[a] * colValues_[b]);
      }
    }
  }
}

void CoocEngine::KeepProductTerms(ProductEntropyLanes::Lane& lane) const {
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

void CoocEngine::Start(int n, const std::vector<CoocEntry>& entries, double* out) {
  Prepare(n, entries);
  NumberValues();
  LookUpLogs(entries);
  double cross = 0.0;
  EntrySums(entries, out, cross);
  distributions_.Attributes(n_, cache_, out);

  const double hx = MarginalEntropy(px_, rowsUsed_, rowLogs_);
  // Equal marginals give the same sum, term for term.
  const double hy = symmetricMarginals_ ? hx : MarginalEntropy(py_, colsUsed_, colLogs_);
  const double divisor = hx > hy ? hx : hy;
  out[11] = divisor == 0.0 ? 0.0 : (out[8] - -out[11]) / divisor;

  ProductEntropyLanes::Lane& lane = lanes_.Take(out);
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
  fill(entryLogs_, entries.size(), [&](size_t k) { return entryCache_.Of(entries[k].v); });
  fill(rowLogs_, rowsUsed_.size(), [&](size_t k) { return cache_.Of(px_[rowsUsed_[k]]); });
  if (!symmetricMarginals_) fill(colLogs_, colsUsed_.size(), [&](size_t k) { return cache_.Of(py_[colsUsed_[k]]); });
}

void CoocEngine::Finish() { lanes_.Finish(); }

}  // namespace korvane
