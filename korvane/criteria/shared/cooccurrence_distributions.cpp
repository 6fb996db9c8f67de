/*
 * Holds the difference and sum distributions of a co-occurrence matrix and turns them into six of
 * its attributes. Reserve sizes the tables first. Attributes then lists the touched sums and
 * differences, looks up their logarithms and writes out[1], out[5], out[6], out[7], out[9] and
 * out[10]. Last, it zeroes the touched entries so the tables are ready for the next matrix.
 */
#include <korvane/criteria/shared/cooccurrence_distributions.h>

namespace korvane {

void CoocDistributions::Reserve(int n) {
  // Tables only grow, and a smaller n keeps the larger tables unchanged.
  if (d_.size() >= static_cast<size_t>(n)) return;
  d_.assign(static_cast<size_t>(n), 0.0);
  // 2n + 1 slots let sum indices up to 2n fit.
  s_.assign(2 * static_cast<size_t>(n) + 1, 0.0);
  diffSeen_.Resize(n);
  sumSeen_.Resize(2 * n + 1);
}

void CoocDistributions::Attributes(int n, Log10Cache& logs, double* out) {
  sumSeen_.TakeInto(sumsUsed_);
  diffSeen_.TakeInto(diffsUsed_);
  LookUpLogs(logs);
  Sums(n, out);
  Clear();
}

void CoocDistributions::LookUpLogs(Log10Cache& logs) {
  // Looked up before the sums, so that no sum lives across a call.
  sumLogs_.resize(sumsUsed_.size());
  diffLogs_.resize(diffsUsed_.size());
  for (size_t u = 0; u < sumsUsed_.size(); ++u) sumLogs_[u] = logs.Of(s_[static_cast<size_t>(sumsUsed_[u])]);
  for (size_t u = 0; u < diffsUsed_.size(); ++u) diffLogs_[u] = logs.Of(d_[static_cast<size_t>(diffsUsed_[u])]);
}

void CoocDistributions::Sums(int n, double* out) const {
  double contrast = 0.0, s1 = 0.0, s2 = 0.0, differenceEntropy = 0.0;
  for (size_t u = 0; u < diffsUsed_.size(); ++u) {
    const int k = diffsUsed_[u];
    const double d = d_[static_cast<size_t>(k)];
    contrast += static_cast<double>(k * k) * d;
    s1 += d;
    s2 += d * d;
    differenceEntropy += d * diffLogs_[u];
  }
  double sumAverage = 0.0, sumEntropy = 0.0;
  for (size_t u = 0; u < sumsUsed_.size(); ++u) {
    const int k = sumsUsed_[u];
    sumAverage += k * s_[static_cast<size_t>(k)];
    sumEntropy += s_[static_cast<size_t>(k)] * sumLogs_[u];
  }
  double sumVariance = 0.0;
  // This is a second pass because the variance is centred on sumAverage, which is only complete
  // after the loop above.
  for (int k : sumsUsed_) sumVariance += (k - sumAverage) * (k - sumAverage) * s_[static_cast<size_t>(k)];
  out[1] = contrast;
  out[5] = sumAverage;
  out[6] = sumVariance;
  out[7] = -sumEntropy;
  if (n <= 0) {
    out[9] = 0.0;
  } else {
    // N^2 and N^4 in double: N^4 overflows an int from N = 216 on.
    const double n2 = static_cast<double>(n) * n;
    out[9] = (n2 * s2 - s1 * s1) / (n2 * n2);
  }
  out[10] = -differenceEntropy;
}

void CoocDistributions::Clear() {
  // Only listed entries are zeroed, which costs the number of touched entries rather than the
  // table size. Every non-zero entry must therefore appear in the used lists.
  for (int k : sumsUsed_) s_[static_cast<size_t>(k)] = 0.0;
  for (int k : diffsUsed_) d_[static_cast<size_t>(k)] = 0.0;
  sumsUsed_.clear();
  diffsUsed_.clear();
}

}  // namespace korvane
