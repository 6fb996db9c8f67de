#include <cmath>

#include <korvane/numeric/interpolation.h>
#include <korvane/numeric/owned_arrays.h>

using korvane::VecteurDouble;

namespace {

// Points farther from 0 than this are never chosen for removal before a nearer one.
constexpr double kFarAbscissa = 1e38;

}  // namespace

void Interpolation_Polynomiale(const double* xa, const double* ya, int n, double x, double& y, double& dy) {
  y = 0.0;
  dy = 0.0;
  if (n <= 0) return;
  // c[i] and d[i]: the corrections that lead from the tableau entry of points i..i+level-1 to the entries one
  // level up (c from the entry below, d from the entry above).
  const VecteurDouble c(1, n);
  const VecteurDouble d(1, n);
  int ns = 1;
  double nearest = std::fabs(x - xa[1]);
  for (int i = 1; i <= n; ++i) {
    const double distance = std::fabs(x - xa[i]);
    if (distance < nearest) {
      ns = i;
      nearest = distance;
    }
    c[i] = ya[i];
    d[i] = ya[i];
  }
  y = ya[ns];
  --ns;
  for (int level = 1; level < n; ++level) {
    for (int i = 1; i <= n - level; ++i) {
      const double below = xa[i] - x;
      const double above = xa[i + level] - x;
      const double ratio = (c[i + 1] - d[i]) / (below - above);
      d[i] = above * ratio;
      c[i] = below * ratio;
    }
    if (2 * ns < n - level) {
      dy = c[ns + 1];
    } else {
      dy = d[ns];
      --ns;
    }
    y += dy;
  }
}

void Coefficients_Polynome(const double* xa, const double* ya, int n, double* cof) {
  if (n < 0) return;
  // 1-based working copies, so that Interpolation_Polynomiale can read them directly.
  const VecteurDouble x(1, n + 1);
  const VecteurDouble y(1, n + 1);
  for (int i = 0; i <= n; ++i) {
    x[i + 1] = xa[i];
    y[i + 1] = ya[i];
  }
  for (int j = 0; j <= n; ++j) {
    const int count = n + 1 - j;
    double error = 0.0;
    Interpolation_Polynomiale(x.get(), y.get(), count, 0.0, cof[j], error);
    double smallest = kFarAbscissa;
    int removed = 1;  // the first point when none is nearer than the far bound
    for (int i = 1; i <= count; ++i) {
      if (std::fabs(x[i]) < smallest) {
        smallest = std::fabs(x[i]);
        removed = i;
      }
      if (x[i] != 0.0) y[i] = (y[i] - cof[j]) / x[i];
    }
    for (int i = removed + 1; i <= count; ++i) {
      y[i - 1] = y[i];
      x[i - 1] = x[i];
    }
  }
}
