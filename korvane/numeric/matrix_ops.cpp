/*
 * Elementary arithmetic on 1-based double matrices and vectors, plus a matrix square root built on
 * top of it. The sums, products and transpose feed the coupled square-root iteration, whose
 * inverses come from Inverse_SVD through InverseOf. Routines that may receive an output aliasing
 * an input build their result in an owned temporary first, then copy it out.
 */
#include <cmath>
#include <cstdio>

#include <korvane/numeric/matrix_ops.h>
#include <korvane/numeric/owned_arrays.h>
#include <korvane/numeric/svd.h>

using korvane::CopyMatrix;
using korvane::MatriceDouble;
using korvane::VecteurDouble;

// Only pairs with j > i are visited, so each off-diagonal pair is swapped exactly once; starting j
// at 1 would swap every pair twice and leave a unchanged.
void Transposee_Matrice(double** a, int n) {
  for (int i = 1; i <= n; ++i) {
    for (int j = i + 1; j <= n; ++j) {
      const double t = a[i][j];
      a[i][j] = a[j][i];
      a[j][i] = t;
    }
  }
}

void Somme_Matrices(double** X, double** Y, double** Z, int r, int c) {
  for (int i = 1; i <= r; ++i) {
    for (int j = 1; j <= c; ++j) Z[i][j] = Y[i][j] + X[i][j];
  }
}

void Difference_Matrices(double** X, double** Y, double** Z, int r, int c) {
  for (int i = 1; i <= r; ++i) {
    for (int j = 1; j <= c; ++j) Z[i][j] = X[i][j] - Y[i][j];
  }
}

void Produit_Matrices(double** A, double** B, double** Z, int r, int k, int c) {
  // The product goes into t first because Z may be A or B: writing Z[i][j] directly would
  // overwrite cells that later sums still read.
  const MatriceDouble t(1, r, 1, c);
  for (int i = 1; i <= r; ++i) {
    for (int j = 1; j <= c; ++j) {
      double sum = 0.0;
      for (int l = 1; l <= k; ++l) sum += A[i][l] * B[l][j];
      t[i][j] = sum;
    }
  }
  CopyMatrix(t.get(), Z, r, c);
}

long double Produit_Scalaire(const double* x, const double* y, int n) {
  long double sum = 0.0L;
  for (int i = 1; i <= n; ++i) sum += x[i] * y[i];  // double products, long double sum
  return sum;
}

void Produit_Vecteur_Matrice(const double* x, double** M, double* y, int r, int c) {
  // The temporary lets y be x: every y[j] needs all of x, so x must not change until every sum is
  // done.
  const VecteurDouble t(1, c);
  for (int j = 1; j <= c; ++j) {
    double sum = 0.0;
    for (int i = 1; i <= r; ++i) sum += x[i] * M[i][j];
    t[j] = sum;
  }
  for (int j = 1; j <= c; ++j) y[j] = t[j];
}

void Produit_Matrice_Vecteur(double** M, const double* x, double* y, int r, int c) {
  const VecteurDouble t(1, r);
  for (int i = 1; i <= r; ++i) {
    double sum = 0.0;
    for (int j = 1; j <= c; ++j) sum += M[i][j] * x[j];
    t[i] = sum;
  }
  for (int i = 1; i <= r; ++i) y[i] = t[i];
}

void Produit_Reel_Matrice(double s, double** A, double** Z, int r, int c) {
  const MatriceDouble t(1, r, 1, c);
  for (int i = 1; i <= r; ++i) {
    for (int j = 1; j <= c; ++j) t[i][j] = s * A[i][j];
  }
  CopyMatrix(t.get(), Z, r, c);
}

long double Valeur_Absolue(float f) { return std::fabs(static_cast<long double>(f)); }

// Both tables must hold at least 256 entries; the first mismatch returns 0 at once.
int Tables_Egales(const int* t1, const int* t2) {
  for (int i = 0; i < 256; ++i) {
    if (t1[i] != t2[i]) return 0;
  }
  return 1;
}

bool Fichier_Existe(const char* path) {
  std::FILE* file = std::fopen(path, "r");
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}

namespace {

// inverse = a^-1 for a general square a: Inverse_SVD gives the inverse of the transpose, so transposing its
// result gives the inverse itself (or the pseudo-inverse of a singular a).
void InverseOf(double** a, double** inverse, int n) {
  Inverse_SVD(a, inverse, n);
  Transposee_Matrice(inverse, n);
}

}  // namespace

void Racine_Carree_Matrice(double** A, double** out, int n, int passes) {
  // With n <= 0, out is left untouched.
  if (n <= 0) return;
  const MatriceDouble y(1, n, 1, n);
  const MatriceDouble z(1, n, 1, n);
  const MatriceDouble yInverse(1, n, 1, n);
  const MatriceDouble zInverse(1, n, 1, n);
  CopyMatrix(A, y.get(), n, n);
  for (int i = 1; i <= n; ++i) z[i][i] = 1.0;
  if (passes <= 0) {
    CopyMatrix(z.get(), out, n, n);
    return;
  }
  for (int pass = 1; pass <= passes; ++pass) {
    // Both inverses are taken before either update, so Z's update uses the inverse of the old Y.
    // For A = 4 (n = 1), y goes 4, 2.5, 2.05 toward 2, and z goes 1, 0.625, 0.5125 toward 0.5.
    InverseOf(y.get(), yInverse.get(), n);
    InverseOf(z.get(), zInverse.get(), n);
    Somme_Matrices(y.get(), zInverse.get(), y.get(), n, n);
    Produit_Reel_Matrice(0.5, y.get(), y.get(), n, n);
    Somme_Matrices(z.get(), yInverse.get(), z.get(), n, n);
    Produit_Reel_Matrice(0.5, z.get(), z.get(), n, n);
  }
  CopyMatrix(y.get(), out, n, n);
}
