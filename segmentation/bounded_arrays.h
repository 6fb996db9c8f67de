// Owning handles for the index-bounded arrays of numeric/arrays.h: each releases its array, with the bounds it
// was made with, when it goes out of scope. Allocation failures end the process as the allocators do.
#pragma once

#include "numeric/arrays.h"

namespace korvane {

// Owns an int vector indexed nl..nh. Copying is deleted, so exactly one handle frees each array.
class VecteurInt {
 public:
  VecteurInt(int nl, int nh) : nl_(nl), nh_(nh), v_(Alloc_Vecteur_Int(nl, nh)) {}
  ~VecteurInt() { Free_Vecteur_Int(v_, nl_, nh_); }
  VecteurInt(const VecteurInt&) = delete;
  VecteurInt& operator=(const VecteurInt&) = delete;
  int* get() const { return v_; }
  // The accessor is const but returns a mutable reference, so a const handle still allows its
  // elements to be written.
  int& operator[](int i) const { return v_[i]; }

 private:
  // The bounds are kept because the free function needs the same bounds the array was allocated
  // with.
  int nl_, nh_;
  int* v_;
};

class VecteurDouble {
 public:
  VecteurDouble(int nl, int nh) : nl_(nl), nh_(nh), v_(Alloc_Vecteur_Double(nl, nh)) {}
  ~VecteurDouble() { Free_Vecteur_Double(v_, nl_, nh_); }
  VecteurDouble(const VecteurDouble&) = delete;
  VecteurDouble& operator=(const VecteurDouble&) = delete;
  double* get() const { return v_; }
  double& operator[](int i) const { return v_[i]; }

 private:
  int nl_, nh_;
  double* v_;
};

// Owns a double matrix with rows nrl..nrh and columns ncl..nch; m[i] gives row i, and m[i][j]
// gives one element.
class MatriceDouble {
 public:
  MatriceDouble(int nrl, int nrh, int ncl, int nch)
      : nrl_(nrl), nrh_(nrh), ncl_(ncl), nch_(nch), m_(Alloc_Matrice_Double(nrl, nrh, ncl, nch)) {}
  ~MatriceDouble() { Free_Matrice_Double(m_, nrl_, nrh_, ncl_, nch_); }
  MatriceDouble(const MatriceDouble&) = delete;
  MatriceDouble& operator=(const MatriceDouble&) = delete;
  double** get() const { return m_; }
  double* operator[](int i) const { return m_[i]; }

 private:
  int nrl_, nrh_, ncl_, nch_;
  double** m_;
};

class MatriceInt {
 public:
  MatriceInt(int nrl, int nrh, int ncl, int nch)
      : nrl_(nrl), nrh_(nrh), ncl_(ncl), nch_(nch), m_(Alloc_Matrice_Int(nrl, nrh, ncl, nch)) {}
  ~MatriceInt() { Free_Matrice_Int(m_, nrl_, nrh_, ncl_, nch_); }
  MatriceInt(const MatriceInt&) = delete;
  MatriceInt& operator=(const MatriceInt&) = delete;
  int** get() const { return m_; }
  int* operator[](int i) const { return m_[i]; }

 private:
  int nrl_, nrh_, ncl_, nch_;
  int** m_;
};

}  // namespace korvane
