// Scoped owners for the 1-based double work arrays of the numerical routines: the storage comes from
// Alloc_Vecteur_Double / Alloc_Matrice_Double (so an allocation failure prints the usual message) and is
// released with the same bounds when the owner goes out of scope.
#pragma once

#include "numeric/arrays.h"

namespace korvane {

class OwnedVector {
 public:
  OwnedVector(int nl, int nh) : data_(Alloc_Vecteur_Double(nl, nh)), nl_(nl), nh_(nh) {}
  ~OwnedVector() { Free_Vecteur_Double(data_, nl_, nh_); }
  OwnedVector(const OwnedVector&) = delete;
  OwnedVector& operator=(const OwnedVector&) = delete;

  double* get() const { return data_; }
  double& operator[](int i) const { return data_[i]; }

 private:
  double* data_;
  int nl_;
  int nh_;
};

class OwnedMatrix {
 public:
  // A matrix with rows 1..rows and columns 1..cols.
  OwnedMatrix(int rows, int cols) : data_(Alloc_Matrice_Double(1, rows, 1, cols)), rows_(rows), cols_(cols) {}
  ~OwnedMatrix() { Free_Matrice_Double(data_, 1, rows_, 1, cols_); }
  OwnedMatrix(const OwnedMatrix&) = delete;
  OwnedMatrix& operator=(const OwnedMatrix&) = delete;

  double** get() const { return data_; }
  double* operator[](int i) const { return data_[i]; }

 private:
  double** data_;
  int rows_;
  int cols_;
};

// Copies the cells [1..rows][1..cols] of `from` into `to`.
inline void CopyMatrix(double** from, double** to, int rows, int cols) {
  for (int i = 1; i <= rows; ++i) {
    for (int j = 1; j <= cols; ++j) to[i][j] = from[i][j];
  }
}

}  // namespace korvane
