// Internal: the entries of a counted co-occurrence matrix, and what each count contributes to the attributes.
//
// A window matrix holds counts of pixel pairs; each entry's value is a function of its count, of whether it lies
// on the diagonal and of the window's pair count alone. Its value, square and entropy term are therefore worked
// out once per count (for the current pair count) and looked up for every entry that has that count.
#pragma once

#include <cmath>
#include <vector>

#include <korvane/criteria/shared/log10_cache.h>

namespace korvane {

// A non-zero count of a co-occurrence matrix at row i, column j.
struct CountEntry {
  int i;
  int j;
  int count;
};

// The entry value of a window matrix whose pixel pairs are met from both ends: the diagonal keeps its count, an
// entry off it takes half its count, and every entry is divided by the pair count.
inline double HalvedEntryValue(bool diagonal, int count, int pairs) {
  return (diagonal ? static_cast<double>(count) : count * 0.5) / pairs;
}

class CountTerms {
 public:
  // The value of an entry from its count: a function of its arguments alone.
  using ValueOf = double (*)(bool diagonal, int count, int pairs);

  // An entry's value v, v v and v log10(v + 0.00001).
  struct Term {
    double value;
    double square;
    double entropy;
  };

  explicit CountTerms(ValueOf value) : value_(value) {}

  // The terms of a count of 0..pairs (every count of a window is at most its pair count).
  const Term& Of(bool diagonal, int count, int pairs) {
    std::vector<Term>& terms = terms_[diagonal];
    std::vector<int>& pairsOf = pairsOf_[diagonal];
    const size_t c = static_cast<size_t>(count);
    if (c >= terms.size()) {
      terms.resize(c + 1);
      pairsOf.resize(c + 1, -1);
    }
    if (pairsOf[c] != pairs) {
      const double v = value_(diagonal, count, pairs);
      terms[c] = {v, v * v, v * std::log10(v + kCoocLogOffset)};
      pairsOf[c] = pairs;
    }
    return terms[c];
  }

 private:
  ValueOf value_;
  std::vector<Term> terms_[2];   // off the diagonal and on it, by count
  std::vector<int> pairsOf_[2];  // the pair count each term was worked out for, -1 for none
};

}  // namespace korvane
