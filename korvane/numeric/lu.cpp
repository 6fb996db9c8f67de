#include <cmath>

#include <korvane/numeric/fatal.h>
#include <korvane/numeric/lu.h>
#include <korvane/numeric/owned_arrays.h>

namespace {

// The value that replaces an exactly zero pivot.
constexpr double kZeroPivotReplacement = 1e-5;

// scale[i] = 1 / max_j |a[i][j]|; a row of zeros is fatal.
void RowScales(double** a, int n, double* scale) {
  for (int i = 1; i <= n; ++i) {
    double largest = 0.0;
    for (int j = 1; j <= n; ++j) largest = std::fmax(largest, std::fabs(a[i][j]));
    if (largest == 0.0)
      korvane::FatalError("Singular matrix in routine ludcmp", "a matrix of the computation is singular");
    scale[i] = 1.0 / largest;
  }
}

// a[i][j] -= sum over k = 1..last of a[i][k] . a[k][j], the running value stored after each term.
void SubtractPartialProduct(double** a, int i, int j, int last) {
  double sum = a[i][j];
  for (int k = 1; k <= last; ++k) sum -= a[i][k] * a[k][j];
  a[i][j] = sum;
}

void SwapRows(double** a, int n, int r1, int r2) {
  for (int k = 1; k <= n; ++k) {
    const double t = a[r1][k];
    a[r1][k] = a[r2][k];
    a[r2][k] = t;
  }
}

}  // namespace

void ludcmp(double** a, int n, int* indx, double& d) {
  const korvane::VecteurDouble scale(1, n);
  d = 1.0;
  RowScales(a, n, scale.get());
  for (int j = 1; j <= n; ++j) {
    for (int i = 1; i < j; ++i) SubtractPartialProduct(a, i, j, i - 1);
    double best = 0.0;
    int pivot = j;
    for (int i = j; i <= n; ++i) {
      SubtractPartialProduct(a, i, j, j - 1);
      const double measure = scale[i] * std::fabs(a[i][j]);
      if (measure >= best) {  // a later row wins a tie
        best = measure;
        pivot = i;
      }
    }
    if (pivot != j) {
      SwapRows(a, n, pivot, j);
      d = -d;
      scale[pivot] = scale[j];
    }
    indx[j] = pivot;
    if (a[j][j] == 0.0) a[j][j] = kZeroPivotReplacement;
    if (j < n) {
      const double divisor = a[j][j];
      for (int i = j + 1; i <= n; ++i) a[i][j] /= divisor;
    }
  }
}

void Resolution_LU(double** a, int n, const int* indx, double* b) {
  int first = 0;  // first row whose permuted right-hand side was non-zero; 0 while none
  for (int i = 1; i <= n; ++i) {
    const int ip = indx[i];
    double sum = b[ip];
    b[ip] = b[i];
    if (first != 0) {
      for (int j = first; j < i; ++j) sum -= a[i][j] * b[j];
    } else if (sum != 0.0) {
      first = i;
    }
    b[i] = sum;
  }
  for (int i = n; i >= 1; --i) {
    double sum = b[i];
    for (int j = i + 1; j <= n; ++j) sum -= a[i][j] * b[j];
    b[i] = sum / a[i][i];
  }
}
