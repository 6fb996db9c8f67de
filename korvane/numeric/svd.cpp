#include <algorithm>
#include <cmath>

#include <korvane/numeric/fatal.h>
#include <korvane/numeric/matrix_ops.h>
#include <korvane/numeric/owned_arrays.h>
#include <korvane/numeric/single_precision.h>
#include <korvane/numeric/svd.h>

using korvane::CopyMatrix;
using korvane::MatriceDouble;
using korvane::VecteurDouble;

namespace {

// |magnitude| carrying the sign of `sign` (+ for 0).
double WithSignOf(double magnitude, double sign) { return sign >= 0.0 ? std::fabs(magnitude) : -std::fabs(magnitude); }

// A bidiagonal element is negligible when adding it to the norm of the form changes nothing.
bool Negligible(double x, double norm) { return std::fabs(x) + norm == norm; }

// Plane rotation of columns j and k of rows 1..rows: (mj, mk) <- (mj.c + mk.s, mk.c - mj.s).
void RotateColumns(double** matrix, int rows, int j, int k, double c, double s) {
  for (int r = 1; r <= rows; ++r) {
    const double x = matrix[r][j];
    const double y = matrix[r][k];
    matrix[r][j] = x * c + y * s;
    matrix[r][k] = y * c - x * s;
  }
}

// The Householder vector u (scaled), the value g that the reflected part becomes, and h = u_first . g, so that
// the reflection is I + u.u^T / h.
struct Reflector {
  double g;
  double h;
};

// Turns x[first..last] (reached through `at`) into its Householder vector: divides it by `scale`, then replaces
// the first entry f by f - g with g = -sign(f) . |x|.
template <typename At>
Reflector MakeReflector(At at, int first, int last, double scale) {
  double s = 0.0;
  for (int k = first; k <= last; ++k) {
    at(k) /= scale;
    s += at(k) * at(k);
  }
  const double f = at(first);
  const double g = -WithSignOf(std::sqrt(s), f);
  const double h = f * g - s;
  at(first) = f - g;
  return {g, h};
}

// Reflects column i (rows i..m) onto its first entry and applies the reflection to columns i+1..n. The
// Householder vector stays in the column, times its scale. Returns the new diagonal entry (0 when the column part
// is zero: no reflection).
double ReflectColumn(double** a, int m, int n, int i) {
  double scale = 0.0;
  for (int k = i; k <= m; ++k) scale += std::fabs(a[k][i]);
  if (scale == 0.0) return 0.0;
  const Reflector r = MakeReflector([&](int k) -> double& { return a[k][i]; }, i, m, scale);
  for (int j = i + 1; j <= n; ++j) {
    double dot = 0.0;
    for (int k = i; k <= m; ++k) dot += a[k][i] * a[k][j];
    const double factor = dot / r.h;
    for (int k = i; k <= m; ++k) a[k][j] += factor * a[k][i];
  }
  for (int k = i; k <= m; ++k) a[k][i] *= scale;
  return scale * r.g;
}

// Reflects row i (columns i+1..n) onto its first entry and applies the reflection to rows i+1..m, using
// work[i+1..n]. The Householder vector stays in the row, times its scale. Returns the new superdiagonal entry (0
// when the row part is zero: no reflection).
double ReflectRow(double** a, int m, int n, int i, double* work) {
  const int l = i + 1;
  double scale = 0.0;
  for (int k = l; k <= n; ++k) scale += std::fabs(a[i][k]);
  if (scale == 0.0) return 0.0;
  const Reflector r = MakeReflector([&](int k) -> double& { return a[i][k]; }, l, n, scale);
  for (int k = l; k <= n; ++k) work[k] = a[i][k] / r.h;
  for (int j = l; j <= m; ++j) {
    double dot = 0.0;
    for (int k = l; k <= n; ++k) dot += a[j][k] * a[i][k];
    for (int k = l; k <= n; ++k) a[j][k] += dot * work[k];
  }
  for (int k = l; k <= n; ++k) a[i][k] *= scale;
  return scale * r.g;
}

// Reduces a to upper bidiagonal form: diagonal w[1..n], superdiagonal e[2..n] (e[1] = 0). Returns the norm of
// the form, max over i of |w[i]| + |e[i]|, each new maximum rounded to single precision.
double Bidiagonalise(double** a, int m, int n, double* w, double* e) {
  double norm = 0.0;
  e[1] = 0.0;
  for (int i = 1; i <= n; ++i) {
    w[i] = i <= m ? ReflectColumn(a, m, n, i) : 0.0;
    if (i < n) {
      const double super = i <= m ? ReflectRow(a, m, n, i, e) : 0.0;
      e[i + 1] = super;
    }
    norm = korvane::RoundToSingle(std::max(norm, std::fabs(w[i]) + std::fabs(e[i])));
  }
  return norm;
}

// Forms V, the product of the row reflections, in v, from the last one back.
void AccumulateRight(double** a, int n, const double* e, double** v) {
  for (int i = n; i >= 1; --i) {
    const int l = i + 1;
    if (i < n) {
      const double g = e[l];
      if (g != 0.0) {
        // Two divisions rather than one product: the product of the two small factors may underflow.
        for (int j = l; j <= n; ++j) v[j][i] = (a[i][j] / a[i][l]) / g;
        for (int j = l; j <= n; ++j) {
          double dot = 0.0;
          for (int k = l; k <= n; ++k) dot += a[i][k] * v[k][j];
          for (int k = l; k <= n; ++k) v[k][j] += dot * v[k][i];
        }
      }
      for (int j = l; j <= n; ++j) v[i][j] = v[j][i] = 0.0;
    }
    v[i][i] = 1.0;
  }
}

// Forms U, the product of the column reflections, in a, from the last one back.
void AccumulateLeft(double** a, int m, int n, const double* w) {
  for (int i = std::min(m, n); i >= 1; --i) {
    const int l = i + 1;
    for (int j = l; j <= n; ++j) a[i][j] = 0.0;
    if (w[i] != 0.0) {
      const double inverse = 1.0 / w[i];
      for (int j = l; j <= n; ++j) {
        double dot = 0.0;
        for (int k = l; k <= m; ++k) dot += a[k][i] * a[k][j];
        const double factor = (dot / a[i][i]) * inverse;
        for (int k = i; k <= m; ++k) a[k][j] += factor * a[k][i];
      }
      for (int j = i; j <= m; ++j) a[j][i] *= inverse;
    } else {
      for (int j = i; j <= m; ++j) a[j][i] = 0.0;
    }
    a[i][i] += 1.0;
  }
}

// Where the bidiagonal block ending at k splits: the largest l <= k with e[l] negligible, or with w[l - 1]
// negligible (then *cancel is set: e[l] must first be rotated away). e[1] is always 0, so l = 1 ends the search.
int FindSplit(const double* w, const double* e, int k, double norm, bool* cancel) {
  *cancel = false;
  for (int l = k; l > 1; --l) {
    if (Negligible(e[l], norm)) return l;
    if (Negligible(w[l - 1], norm)) {
      *cancel = true;
      return l;
    }
  }
  return 1;
}

// w[l - 1] is negligible: removes e[l..k] by rotations of rows l - 1 and i (i = l..k), applied to U.
void CancelSuperdiagonal(double** a, int m, double* w, double* e, int l, int k, double norm) {
  const int above = l - 1;
  double c = 0.0;
  double s = 1.0;
  for (int i = l; i <= k; ++i) {
    const double f = s * e[i];
    e[i] = c * e[i];
    if (Negligible(f, norm)) break;
    const double g = w[i];
    const double h = Hypotenuse(f, g);
    w[i] = h;
    c = g / h;
    s = -f / h;
    RotateColumns(a, m, above, i, c, s);
  }
}

// One implicit QR sweep over the block l..k, shifted by the eigenvalue of the bottom 2 x 2 minor of B^T.B that
// is closer to its last diagonal entry. The bulge is chased down by alternate right (V) and left (U) rotations.
void ShiftedSweep(double** a, int m, int n, double* w, double* e, double** v, int l, int k) {
  const double wLast = w[k];
  const double wBefore = w[k - 1];
  const double eBefore = e[k - 1];
  const double eLast = e[k];
  // (T[k-1][k-1] - T[k][k]) / (2 T[k-1][k]) for T = B^T.B, then the shifted first column scaled by 1 / w[l].
  double t = ((wBefore - wLast) * (wBefore + wLast) + (eBefore - eLast) * (eBefore + eLast)) / (2.0 * eLast * wBefore);
  const double root = Hypotenuse(t, 1.0);
  double x = w[l];
  double f = ((x - wLast) * (x + wLast) + eLast * ((wBefore / (t + WithSignOf(root, t))) - eLast)) / x;
  double c = 1.0;
  double s = 1.0;
  for (int j = l; j < k; ++j) {
    const int i = j + 1;
    double g = e[i];
    double y = w[i];
    double h = s * g;
    g = c * g;
    double z = Hypotenuse(f, h);
    e[j] = z;
    c = f / z;
    s = h / z;
    f = x * c + g * s;
    g = g * c - x * s;
    h = y * s;
    y *= c;
    RotateColumns(v, n, j, i, c, s);
    z = Hypotenuse(f, h);
    w[j] = z;
    if (z != 0.0) {
      c = f / z;
      s = h / z;
    }
    f = c * g + s * y;
    x = c * y - s * g;
    RotateColumns(a, m, j, i, c, s);
  }
  e[l] = 0.0;
  e[k] = f;
  w[k] = x;
}

// Drives the bidiagonal form to diagonal form, one singular value at a time from the last.
void Diagonalise(double** a, int m, int n, double* w, double* e, double** v, double norm) {
  for (int k = n; k >= 1; --k) {
    for (int its = 1;; ++its) {
      bool cancel = false;
      const int l = FindSplit(w, e, k, norm, &cancel);
      if (cancel) CancelSuperdiagonal(a, m, w, e, l, k, norm);
      if (l == k) {
        if (w[k] < 0.0) {
          w[k] = -w[k];
          for (int j = 1; j <= n; ++j) v[j][k] = -v[j][k];
        }
        break;
      }
      if (its == 30)
        korvane::FatalError("no convergence in 30 svdcmp iterations",
                            "the singular value decomposition did not converge in 30 iterations");
      ShiftedSweep(a, m, n, w, e, v, l, k);
    }
  }
}

// The singular values of a copy of the n x n matrix a, in w[1..n].
void SingularValuesOfCopy(double** a, int n, const VecteurDouble& w) {
  const MatriceDouble u(1, n, 1, n);
  const MatriceDouble v(1, n, 1, n);
  CopyMatrix(a, u.get(), n, n);
  svdcmp(u.get(), n, n, w.get(), v.get());
}

}  // namespace

double Hypotenuse(double a, double b) {
  const double absA = std::fabs(a);
  const double absB = std::fabs(b);
  const double p = std::max(absA, absB);
  const double q = std::min(absA, absB);
  if (p == 0.0) return 0.0;
  const double r = korvane::RoundToSingle(q / p);
  if (r == 0.0) return p;
  return p * std::sqrt(1.0 + r * r);
}

void svdcmp(double** a, int m, int n, double* w, double** v) {
  const VecteurDouble e(1, n);
  const double norm = Bidiagonalise(a, m, n, w, e.get());
  AccumulateRight(a, n, e.get(), v);
  AccumulateLeft(a, m, n, w);
  Diagonalise(a, m, n, w, e.get(), v, norm);
}

double Produit_Singulier(double** a, int n, double& out) {
  const VecteurDouble w(1, n);
  SingularValuesOfCopy(a, n, w);
  out = 1.0;
  for (int i = 1; i <= n; ++i) out *= w[i];
  return out;
}

double Produit_Singulier_Oppose(double** a, int n) {
  double product = 1.0;
  return -Produit_Singulier(a, n, product);
}

void Inverse_SVD(double** a, double** out, int n) {
  const MatriceDouble u(1, n, 1, n);
  const MatriceDouble v(1, n, 1, n);
  const MatriceDouble d(1, n, 1, n);
  const VecteurDouble w(1, n);
  CopyMatrix(a, u.get(), n, n);
  svdcmp(u.get(), n, n, w.get(), v.get());
  Transposee_Matrice(v.get(), n);
  for (int i = 1; i <= n; ++i) d[i][i] = w[i] != 0.0 ? 1.0 / w[i] : 0.0;
  Produit_Matrices(u.get(), d.get(), u.get(), n, n, n);
  Produit_Matrices(u.get(), v.get(), out, n, n, n);
}
