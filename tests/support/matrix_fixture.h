// Small helpers for the tests of the numerical layer: 1-based matrices and vectors built from literals or
// seeded random values, and the slow, plain products used as references.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <random>

#include <korvane/numeric/owned_arrays.h>

namespace korvane_test {

using korvane::MatriceDouble;
using korvane::VecteurDouble;

// A 1-based rows x cols matrix that owns its storage.
class Matrix {
 public:
  Matrix(int rows, int cols) : rows_(rows), cols_(cols), data_(1, rows, 1, cols) {}
  Matrix(std::initializer_list<std::initializer_list<double>> values)
      : Matrix(static_cast<int>(values.size()), static_cast<int>(values.begin()->size())) {
    int i = 1;
    for (const auto& row : values) {
      int j = 1;
      for (double x : row) data_[i][j++] = x;
      ++i;
    }
  }
  int rows() const { return rows_; }
  int cols() const { return cols_; }
  double** get() const { return data_.get(); }
  double* operator[](int i) const { return data_[i]; }

 private:
  int rows_;
  int cols_;
  MatriceDouble data_;
};

inline void FillRandom(const Matrix& a, std::mt19937& rng, double low = -1.0, double high = 1.0) {
  std::uniform_real_distribution<double> dist(low, high);
  for (int i = 1; i <= a.rows(); ++i) {
    for (int j = 1; j <= a.cols(); ++j) a[i][j] = dist(rng);
  }
}

inline void CopyInto(const Matrix& from, const Matrix& to) {
  for (int i = 1; i <= from.rows(); ++i) {
    for (int j = 1; j <= from.cols(); ++j) to[i][j] = from[i][j];
  }
}

// out = a . b by the textbook triple loop.
inline void Multiply(const Matrix& a, const Matrix& b, const Matrix& out) {
  for (int i = 1; i <= a.rows(); ++i) {
    for (int j = 1; j <= b.cols(); ++j) {
      double sum = 0.0;
      for (int k = 1; k <= a.cols(); ++k) sum += a[i][k] * b[k][j];
      out[i][j] = sum;
    }
  }
}

inline double MaxAbsDifference(const Matrix& a, const Matrix& b) {
  double worst = 0.0;
  for (int i = 1; i <= a.rows(); ++i) {
    for (int j = 1; j <= a.cols(); ++j) worst = std::max(worst, std::fabs(a[i][j] - b[i][j]));
  }
  return worst;
}

inline double MaxAbs(const Matrix& a) {
  double worst = 0.0;
  for (int i = 1; i <= a.rows(); ++i) {
    for (int j = 1; j <= a.cols(); ++j) worst = std::max(worst, std::fabs(a[i][j]));
  }
  return worst;
}

inline void ExpectMatrixNear(const Matrix& actual, std::initializer_list<std::initializer_list<double>> expected,
                             double tolerance) {
  int i = 1;
  for (const auto& row : expected) {
    int j = 1;
    for (double x : row) {
      EXPECT_NEAR(actual[i][j], x, tolerance) << "at [" << i << "][" << j << "]";
      ++j;
    }
    ++i;
  }
}

// Largest |(columns j and k of a) dot product - delta_jk| over the listed columns: 0 for orthonormal columns.
template <typename Columns>
double OrthonormalityError(const Matrix& a, const Columns& columns) {
  double worst = 0.0;
  for (int j : columns) {
    for (int k : columns) {
      double dot = 0.0;
      for (int r = 1; r <= a.rows(); ++r) dot += a[r][j] * a[r][k];
      worst = std::max(worst, std::fabs(dot - (j == k ? 1.0 : 0.0)));
    }
  }
  return worst;
}

}  // namespace korvane_test
