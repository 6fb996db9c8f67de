// Owning handles for the index-bounded arrays of numeric/arrays.h: each takes its array from the matching
// Alloc_ routine (so an allocation failure reports as the allocators do) and releases it, with the bounds it was
// made with, when it goes out of scope.
#pragma once

#include <korvane/numeric/arrays.h>

namespace korvane {

// A vector v[nl..nh] of Alloc_Vecteur_<T>.
template <typename T, T* (*Alloc)(int, int), void (*Free)(T*, int, int)>
class OwnedVectorOf {
 public:
  OwnedVectorOf(int nl, int nh) : nl_(nl), nh_(nh), v_(Alloc(nl, nh)) {}
  ~OwnedVectorOf() { Free(v_, nl_, nh_); }
  OwnedVectorOf(const OwnedVectorOf&) = delete;
  OwnedVectorOf& operator=(const OwnedVectorOf&) = delete;

  T* get() const { return v_; }
  T& operator[](int i) const { return v_[i]; }

 private:
  int nl_, nh_;
  T* v_;
};

// A matrix m[nrl..nrh][ncl..nch] of Alloc_Matrice_<T>.
template <typename T, T** (*Alloc)(int, int, int, int), void (*Free)(T**, int, int, int, int)>
class OwnedMatrixOf {
 public:
  OwnedMatrixOf(int nrl, int nrh, int ncl, int nch)
      : nrl_(nrl), nrh_(nrh), ncl_(ncl), nch_(nch), m_(Alloc(nrl, nrh, ncl, nch)) {}
  ~OwnedMatrixOf() { Free(m_, nrl_, nrh_, ncl_, nch_); }
  OwnedMatrixOf(const OwnedMatrixOf&) = delete;
  OwnedMatrixOf& operator=(const OwnedMatrixOf&) = delete;

  T** get() const { return m_; }
  T* operator[](int i) const { return m_[i]; }

 private:
  int nrl_, nrh_, ncl_, nch_;
  T** m_;
};

using VecteurInt = OwnedVectorOf<int, Alloc_Vecteur_Int, Free_Vecteur_Int>;
using VecteurDouble = OwnedVectorOf<double, Alloc_Vecteur_Double, Free_Vecteur_Double>;
using MatriceInt = OwnedMatrixOf<int, Alloc_Matrice_Int, Free_Matrice_Int>;
using MatriceDouble = OwnedMatrixOf<double, Alloc_Matrice_Double, Free_Matrice_Double>;

// Copies the cells [1..rows][1..cols] of `from` into `to`.
inline void CopyMatrix(double** from, double** to, int rows, int cols) {
  for (int i = 1; i <= rows; ++i) {
    for (int j = 1; j <= cols; ++j) to[i][j] = from[i][j];
  }
}

}  // namespace korvane
