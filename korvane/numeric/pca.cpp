#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <korvane/base/parallel_bands.h>
#include <korvane/numeric/fatal.h>
#include <korvane/numeric/owned_arrays.h>
#include <korvane/numeric/pca.h>

using korvane::MatriceDouble;
using korvane::VecteurDouble;

namespace {

// A standard deviation at or below this is taken as 1, so that a (nearly) constant column stays finite.
constexpr double kSmallestDeviation = 0.005;

// QL sweeps allowed for one eigenvalue; implicit shifts converge in a few sweeps for any finite input.
constexpr int kMaxQlSweeps = 30;

// The mean of every column (means[j], j = 1..m). The rows are read in one pass, each column still summed over
// the rows in increasing order: the rows are far apart in memory, and a column walk would load a line per cell.
std::vector<double> ColumnMeans(double** data, int n, int m) {
  std::vector<double> sums(static_cast<size_t>(m) + 1, 0.0);
  for (int i = 1; i <= n; ++i) {
    const double* row = data[i];
    for (int j = 1; j <= m; ++j) sums[j] += row[j];
  }
  for (int j = 1; j <= m; ++j) sums[j] = (1.0 / n) * sums[j];
  return sums;
}

// Subtracts its mean from every column.
void CentreColumns(double** data, int n, int m) {
  const std::vector<double> means = ColumnMeans(data, n, m);
  for (int i = 1; i <= n; ++i) {
    double* row = data[i];
    for (int j = 1; j <= m; ++j) row[j] -= means[j];
  }
}

// Adds to sums[j1][j2] (rows of `side` cells), for j1 in [first, last) and j1 + offset <= j2 <= m, the products
// data[i][j1] . data[i][j2] of the rows 1..n in increasing order. Four rows at a time: each sum still takes its
// products one after the other in row order, but is read and written once per four rows.
void AddProducts(double** data, int n, int m, int first, int last, int offset, double* sums, size_t side) {
  int i = 1;
  for (; i + 3 <= n; i += 4) {
    const double* r0 = data[i];
    const double* r1 = data[i + 1];
    const double* r2 = data[i + 2];
    const double* r3 = data[i + 3];
    for (int j1 = first; j1 < last; ++j1) {
      const double a0 = r0[j1], a1 = r1[j1], a2 = r2[j1], a3 = r3[j1];
      double* sum = sums + j1 * side;
      for (int j2 = j1 + offset; j2 <= m; ++j2)
        sum[j2] = (((sum[j2] + a0 * r0[j2]) + a1 * r1[j2]) + a2 * r2[j2]) + a3 * r3[j2];
    }
  }
  for (; i <= n; ++i) {
    const double* row = data[i];
    for (int j1 = first; j1 < last; ++j1) {
      const double a = row[j1];
      double* sum = sums + j1 * side;
      for (int j2 = j1 + offset; j2 <= m; ++j2) sum[j2] += a * row[j2];
    }
  }
}

// Products below which the sums are not shared out among threads.
constexpr int64_t kProductsPerThread = int64_t{1} << 22;

// out[j1][j2] = out[j2][j1] = sum of data[i][j1] . data[i][j2], for j1 <= j2 (j1 < j2 when skipDiagonal). Every
// sum adds its products over the rows in increasing order. The sums of different j1 are independent: bands of j1,
// cut to hold nearly equal numbers of sums, run on the library's threads.
void FillProducts(double** data, int n, int m, double** out, bool skipDiagonal) {
  const size_t side = static_cast<size_t>(m) + 1;
  const int offset = skipDiagonal ? 1 : 0;
  std::vector<double> sums(side * side, 0.0);
  const int64_t pairs = static_cast<int64_t>(m) * (m + 1) / 2;
  const int threads = pairs * n < 2 * kProductsPerThread
                          ? 1
                          : std::min<int64_t>(korvane::DefaultThreadCount(), pairs * n / kProductsPerThread);
  // Band b covers j1 in [bounds[b], bounds[b + 1]): row j1 holds m - j1 + 1 sums.
  std::vector<int> bounds(static_cast<size_t>(threads) + 1, m + 1);
  bounds[0] = 1;
  int64_t counted = 0;
  int band = 1;
  for (int j1 = 1; j1 <= m && band < threads; ++j1) {
    counted += m - j1 + 1;
    if (counted * threads >= pairs * band) bounds[static_cast<size_t>(band++)] = j1 + 1;
  }
  korvane::ForEachBand(threads, threads, [&](int b, int, int) {
    AddProducts(data, n, m, bounds[static_cast<size_t>(b)], bounds[static_cast<size_t>(b) + 1], offset, sums.data(),
                side);
  });
  for (int j1 = 1; j1 <= m; ++j1) {
    for (int j2 = j1 + offset; j2 <= m; ++j2) out[j1][j2] = out[j2][j1] = sums[j1 * side + j2];
  }
}

double WithSignOf(double magnitude, double sign) { return sign >= 0.0 ? std::fabs(magnitude) : -std::fabs(magnitude); }

// The end of the unreduced block that starts at l: the first mm >= l whose coupling e[mm] is negligible against
// its two diagonal neighbours, or m.
int BlockEnd(const double* d, const double* e, int l, int m) {
  int mm = l;
  for (; mm < m; ++mm) {
    const double dd = std::fabs(d[mm]) + std::fabs(d[mm + 1]);
    if (std::fabs(e[mm]) + dd == dd) break;
  }
  return mm;
}

// One QL sweep over the block l..mm with an implicit shift from the leading 2 x 2 part, rotations applied to the
// columns of z.
void QlSweep(double* d, double* e, int m, double** z, int l, int mm) {
  double g = (d[l + 1] - d[l]) / (2.0 * e[l]);
  double r = std::sqrt(g * g + 1.0);
  g = d[mm] - d[l] + e[l] / (g + WithSignOf(r, g));
  double s = 1.0;
  double c = 1.0;
  double p = 0.0;
  for (int i = mm - 1; i >= l; --i) {
    const double f = s * e[i];
    const double b = c * e[i];
    if (std::fabs(f) >= std::fabs(g)) {
      c = g / f;
      r = std::sqrt(c * c + 1.0);
      e[i + 1] = f * r;
      s = 1.0 / r;
      c *= s;
    } else {
      s = f / g;
      r = std::sqrt(s * s + 1.0);
      e[i + 1] = g * r;
      c = 1.0 / r;
      s *= c;
    }
    g = d[i + 1] - p;
    r = (d[i] - g) * s + 2.0 * c * b;
    p = s * r;
    d[i + 1] = g + p;
    g = c * r - b;
    for (int k = 1; k <= m; ++k) {
      const double next = z[k][i + 1];
      z[k][i + 1] = s * z[k][i] + c * next;
      z[k][i] = c * z[k][i] - s * next;
    }
  }
  d[l] -= p;
  e[l] = g;
  e[mm] = 0.0;
}

// The number of eigenvalues, taken from index m down, whose share of sum |d| reaches the threshold; 0 when
// every eigenvalue is 0.
int ComponentCount(const double* d, int m, double threshold) {
  double total = 0.0;
  for (int k = 1; k <= m; ++k) total += std::fabs(d[k]);
  if (!(total > 0.0)) return 0;
  double fraction = 0.0;
  int k = m;
  while (k >= 1 && fraction < threshold) {
    fraction += std::fabs(d[k]) / total;
    --k;
  }
  return m - k;
}

}  // namespace

void Matrice_Correlation(double** data, int n, int m, double** out) {
  const std::vector<double> means = ColumnMeans(data, n, m);
  std::vector<double> squares(static_cast<size_t>(m) + 1, 0.0);
  for (int i = 1; i <= n; ++i) {
    const double* row = data[i];
    for (int j = 1; j <= m; ++j) squares[j] += (row[j] - means[j]) * (row[j] - means[j]);
  }
  for (int j = 1; j <= m; ++j) {
    double sigma = std::sqrt((1.0 / n) * squares[j]);
    if (sigma <= kSmallestDeviation) sigma = 1.0;
    squares[j] = std::sqrt(static_cast<double>(n)) * sigma;  // the divisor of column j
  }
  for (int i = 1; i <= n; ++i) {
    double* row = data[i];
    for (int j = 1; j <= m; ++j) row[j] = (row[j] - means[j]) / squares[j];
  }
  for (int j = 1; j <= m; ++j) out[j][j] = 1.0;
  FillProducts(data, n, m, out, true);
}

void Matrice_Covariance_Colonnes(double** data, int n, int m, double** out) {
  CentreColumns(data, n, m);
  FillProducts(data, n, m, out, false);
}

void Matrice_Produits_Croises(double** data, int n, int m, double** out) { FillProducts(data, n, m, out, false); }

void Reduction_Tridiagonale(double** a, int m, double* d, double* e) {
  // Reduction, from the last row up. Step i reflects a[i][1..i-1] onto its last entry; the Householder vector u
  // stays in row i and H = |u|^2 / 2 in d[i] (0: no reflection) until the accumulation.
  for (int i = m; i >= 2; --i) {
    const int l = i - 1;
    double scale = 0.0;
    if (l > 1) {
      for (int k = 1; k <= l; ++k) scale += std::fabs(a[i][k]);
    }
    double h = 0.0;
    if (l == 1 || scale == 0.0) {
      e[i] = a[i][l];
    } else {
      double s = 0.0;
      for (int k = 1; k <= l; ++k) {
        a[i][k] /= scale;
        s += a[i][k] * a[i][k];
      }
      const double f = a[i][l];
      const double g = -WithSignOf(std::sqrt(s), f);
      e[i] = scale * g;
      h = s - f * g;
      a[i][l] = f - g;
      // p = A.u / H in e[1..l] (free until their own steps), then q = p - (u.p / 2H) . u, and
      // A <- A - u.q^T - q.u^T on the leading l x l block.
      double up = 0.0;
      for (int j = 1; j <= l; ++j) {
        double sum = 0.0;
        for (int k = 1; k <= l; ++k) sum += a[j][k] * a[i][k];
        e[j] = sum / h;
        up += e[j] * a[i][j];
      }
      const double half = up / (h + h);
      for (int j = 1; j <= l; ++j) e[j] -= half * a[i][j];
      for (int j = 1; j <= l; ++j) {
        for (int k = 1; k <= l; ++k) a[j][k] -= a[i][j] * e[k] + e[j] * a[i][k];
      }
    }
    d[i] = h;
  }
  if (m >= 1) {
    d[1] = 0.0;
    e[1] = 0.0;
  }
  // Accumulation, from the first row down: the leading block becomes P_i ... P_3, row and column i the unit
  // vector, and d[i] the diagonal of the tridiagonal form.
  for (int i = 1; i <= m; ++i) {
    const int l = i - 1;
    if (d[i] != 0.0) {
      for (int j = 1; j <= l; ++j) {
        double g = 0.0;
        for (int k = 1; k <= l; ++k) g += a[i][k] * a[k][j];
        g /= d[i];
        for (int k = 1; k <= l; ++k) a[k][j] -= g * a[i][k];
      }
    }
    d[i] = a[i][i];
    a[i][i] = 1.0;
    for (int j = 1; j <= l; ++j) a[j][i] = a[i][j] = 0.0;
  }
}

void Valeurs_Propres_Tridiagonale(double* d, double* e, int m, double** z) {
  if (m <= 0) return;
  for (int i = 2; i <= m; ++i) e[i - 1] = e[i];
  e[m] = 0.0;
  for (int l = 1; l <= m; ++l) {
    for (int sweeps = 0;; ++sweeps) {
      const int mm = BlockEnd(d, e, l, m);
      if (mm == l) break;
      if (sweeps == kMaxQlSweeps)
        korvane::FatalError("no convergence in 30 Valeurs_Propres_Tridiagonale iterations",
                            "the eigenvalues did not converge in 30 iterations");
      QlSweep(d, e, m, z, l, mm);
    }
  }
}

int Analyse_Composantes_Principales(double** data, int n, int m, char method, double threshold) {
  if (m <= 0) return 0;
  const MatriceDouble z(1, m, 1, m);
  switch (method) {
    case 'R':
    case 'r':
      Matrice_Correlation(data, n, m, z.get());
      break;
    case 'S':
    case 's':
      Matrice_Produits_Croises(data, n, m, z.get());
      break;
    case 'V':
    case 'v':
      Matrice_Covariance_Colonnes(data, n, m, z.get());
      break;
    default:
      break;  // the matrix stays zero: no component is kept
  }
  const VecteurDouble d(1, m);
  const VecteurDouble e(1, m);
  Reduction_Tridiagonale(z.get(), m, d.get(), e.get());
  Valeurs_Propres_Tridiagonale(d.get(), e.get(), m, z.get());
  const int kept = ComponentCount(d.get(), m, threshold);
  const VecteurDouble row(1, m);
  for (int i = 1; i <= n; ++i) {
    for (int k = 1; k <= m; ++k) row[k] = data[i][k];
    for (int c = 1; c <= kept; ++c) {
      double sum = 0.0;
      for (int k = 1; k <= m; ++k) sum += row[k] * z[k][m + 1 - c];
      data[i][c] = sum;
    }
  }
  return kept;
}
