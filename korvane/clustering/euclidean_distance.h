// The Euclidean distance of the clustering routines, inline for the loops that compute millions of them.
#pragma once

#include <cmath>

namespace korvane {

// sum over i < n of (a_i - b_i)^2, the squares added in index order; 0 for n <= 0.
inline double SquaredDistance(const double* a, const double* b, int n) {
  double sum = 0.0;
  for (int i = 0; i < n; ++i) sum += (a[i] - b[i]) * (a[i] - b[i]);
  return sum;
}

// sqrt(SquaredDistance(a, b, n)).
inline double EuclideanDistance(const double* a, const double* b, int n) { return std::sqrt(SquaredDistance(a, b, n)); }

}  // namespace korvane
