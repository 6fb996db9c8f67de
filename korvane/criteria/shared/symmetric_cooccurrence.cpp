/*
 * Computes the attributes of one symmetric co-occurrence matrix from its non-zero entries, given
 * in row-major order with the pair count. Start runs the steps in a fixed order: per-entry terms
 * and sums, row marginals, numbering of the distinct marginal values with HX, then the variance
 * and HXY1, which need the mean and that numbering. Entries 12 and 2 are left to a
 * ProductEntropyLanes lane and are written only when the lanes are finished, by Finish or by a
 * Take that finds every lane in use.
 */
#include <algorithm>
#include <cmath>

#include <korvane/criteria/shared/symmetric_cooccurrence.h>

namespace korvane {

void SymmetricCoocEngine::Start(int n, const std::vector<CountEntry>& entries, int pairs, double* out) {
  // A negative level count is treated as 0; idOf_ only grows, so it keeps room for the largest n
  // seen.
  n = std::max(n, 0);
  distributions_.Reserve(n);
  if (idOf_.size() < static_cast<size_t>(n)) idOf_.resize(static_cast<size_t>(n));
  FirstPass(entries, pairs, out);
  const double hx = NumberValues();
  SecondPass(entries, out);
  distributions_.Attributes(n, logs_, out);
  // HY is HX (see above); the divisor is max(HX, HY).
  const double divisor = hx;
  // out[8] is HXY and out[11] holds -HXY1, so the numerator is HXY - HXY1; an HX of 0 gives 0
  // instead of dividing by zero.
  out[11] = divisor == 0.0 ? 0.0 : (out[8] - -out[11]) / divisor;
  ProductEntropyLanes::Lane& lane = lanes_.Take(out);
  lane.correlation = Correlation();
  KeepProductTerms(lane);
}

// Each sum below lives in a function that calls nothing in its loop, so that it stays in a register.

void SymmetricCoocEngine::FirstPass(const std::vector<CountEntry>& entries, int pairs, double* out) {
  // The terms are looked up first (a new count calls the value function), so that the sums' loops call nothing.
  const size_t count = entries.size();
  values_.resize(count);
  entryTerms_.resize(count);
  for (size_t k = 0; k < count; ++k) {
    const CountEntry& e = entries[k];
    entryTerms_[k] = terms_.Of(e.i == e.j, e.count, pairs);
    values_[k] = entryTerms_[k].value;
  }
  EntrySums(entries, out);
  RowSums(entries);
  for (size_t k = 0; k < count; ++k) distributions_.Add(entries[k].i, entries[k].j, values_[k]);
}

void SymmetricCoocEngine::EntrySums(const std::vector<CountEntry>& entries, double* out) {
  const CountTerms::Term* terms = entryTerms_.data();
  const CountEntry* e = entries.data();
  double energy = 0.0, mu = 0.0, inverseDifference = 0.0, entropy = 0.0, diagonal = 0.0, cross = 0.0;
  for (size_t k = 0; k < entries.size(); ++k) {
    const double v = terms[k].value;
    const int i = e[k].i, j = e[k].j;
    energy += terms[k].square;
    mu += i * v;
    inverseDifference += v / (1 + (i - j) * (i - j));
    entropy += terms[k].entropy;
    cross += static_cast<double>(i * j) * v;
    if (i == j) diagonal += v;
  }
  out[0] = energy;
  out[4] = inverseDifference;
  out[8] = -entropy;
  out[13] = diagonal;
  mu_ = mu;
  cross_ = cross;
}

void SymmetricCoocEngine::RowSums(const std::vector<CountEntry>& entries) {
  // Every row's sum is added in a register, in the row's order.
  used_.resize(entries.size());
  px_.resize(entries.size());
  size_t rows = 0;
  size_t k = 0;
  const double* values = values_.data();
  // Entries come in row-major order, so each row's entries form one run: used_ gets the used rows
  // in increasing order and px_ their sums, the row marginals.
  while (k < entries.size()) {
    const int row = entries[k].i;
    double sum = 0.0;
    for (; k < entries.size() && entries[k].i == row; ++k) sum += values[k];
    used_[rows] = row;
    px_[rows] = sum;
    ++rows;
  }
  used_.resize(rows);
  px_.resize(rows);
}

double SymmetricCoocEngine::NumberValues() {
  numbering_.Number(
      px_.size(), [this](size_t r) { return px_[r]; }, distinct_, ids_);
  // idOf_ maps a level to the value position of its row; in a symmetric matrix the used columns
  // are the used rows, so every e.j met in SecondPass has one.
  for (size_t r = 0; r < used_.size(); ++r) idOf_[static_cast<size_t>(used_[r])] = ids_[r];
  const size_t count = distinct_.size();
  productLogs_.resize(count * count);
  for (size_t a = 0; a < count; ++a) {
    // Products commute, so only a <= b is computed and mirrored: with 3 distinct values, 6
    // logarithms fill the 9 cells.
    for (size_t b = a; b < count; ++b) {
      const double log = logs_.Of(distinct_[a] * distinct_[b]);
      productLogs_[a * count + b] = log;
      productLogs_[b * count + a] = log;
    }
  }
  double hx = 0.0;
  // HX = -sum px log10(px + 0.00001), taken over the used rows.
  for (size_t r = 0; r < px_.size(); ++r) hx += px_[r] * logs_.Of(px_[r]);
  return -hx;
}

void SymmetricCoocEngine::SecondPass(const std::vector<CountEntry>& entries, double* out) const {
  const size_t width = distinct_.size();
  const double mu = mu_;
  double variance = 0.0, hxy1 = 0.0;
  for (size_t k = 0; k < entries.size(); ++k) {
    const CountEntry& e = entries[k];
    const double v = values_[k];
    variance += (e.i - mu) * (e.i - mu) * v;
    const size_t a = static_cast<size_t>(idOf_[static_cast<size_t>(e.i)]);
    const size_t b = static_cast<size_t>(idOf_[static_cast<size_t>(e.j)]);
    // Accumulates sum v * log10(px(i) * px(j) + 0.00001), the negated HXY1.
    hxy1 += v * productLogs_[a * width + b];
  }
  out[3] = variance;
  out[11] = hxy1;  // HXY1 negated, until the marginal entropies are known
}

double SymmetricCoocEngine::Correlation() const {
  double mu = 0.0, second = 0.0;
  for (size_t r = 0; r < used_.size(); ++r) mu += used_[r] * px_[r];
  for (size_t r = 0; r < used_.size(); ++r) second += static_cast<double>(used_[r] * used_[r]) * px_[r];
  // The fabs keeps a rounding difference just below zero from turning sqrt into NaN; a zero
  // variance gives a correlation of 0.
  const double sigma = std::sqrt(std::fabs(second - mu * mu));
  return sigma * sigma != 0.0 ? (cross_ - mu * mu) / (sigma * sigma) : 0.0;
}

void SymmetricCoocEngine::KeepProductTerms(ProductEntropyLanes::Lane& lane) const {
  // The used columns are the used rows.
  const size_t count = distinct_.size();
  const size_t width = used_.size();
  lane.width = static_cast<int>(width);
  lane.values = static_cast<int>(count);
  lane.rowIds = ids_;
  lane.terms.resize(count * width);
  // Row a holds, for each used column c, p * q * log10(p * q + 0.00001), with p the a-th distinct
  // value and q column c's marginal; rowIds picks each used row's value row, so the lane's total
  // is -HXY2, which Finish negates.
  for (size_t a = 0; a < count; ++a) {
    double* row = &lane.terms[a * width];
    const double* logs = &productLogs_[a * count];
    for (size_t c = 0; c < width; ++c) {
      const size_t b = static_cast<size_t>(ids_[c]);
      row[c] = distinct_[a] * distinct_[b] * logs[b];
    }
  }
}

}  // namespace korvane
