// Timings of the heavier numerical routines on sizes the library meets: the principal component analysis of an
// image's pixel features (N = 256 x 256 observations of 20 variables), SVD-based inverses of small covariance
// matrices, and single decompositions of larger matrices. Run by hand: ./numeric_bench
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <random>

#include <korvane/numeric/arrays.h>
#include <korvane/numeric/lu.h>
#include <korvane/numeric/pca.h>
#include <korvane/numeric/svd.h>

namespace {

// Fills entries 1..rows by 1..cols, the bounds the matrix is allocated with, with uniform values
// in [-1, 1); the caller frees it with the same bounds.
double** RandomMatrix(int rows, int cols, std::mt19937& rng) {
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  double** a = Alloc_Matrice_Double(1, rows, 1, cols);
  for (int i = 1; i <= rows; ++i) {
    for (int j = 1; j <= cols; ++j) a[i][j] = dist(rng);
  }
  return a;
}

// Prints the mean wall time per call: the total over all repeats divided by repeats, so 3 runs
// taking 30 ms in all show as 10 ms per run.
template <typename Body>
void Time(const char* label, int repeats, Body body) {
  const auto start = std::chrono::steady_clock::now();
  for (int r = 0; r < repeats; ++r) body();
  const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
  std::printf("%-44s %10.3f ms per run (%d runs)\n", label, elapsed.count() / repeats, repeats);
}

}  // namespace

int main() {
  std::mt19937 rng(1);

  // 65536 observations of 20 variables, the shape of a per-pixel feature table of a 256 x 256
  // image.
  const int n = 256 * 256;
  const int m = 20;
  double** data = RandomMatrix(n, m, rng);
  int kept = 0;
  Time("Analyse_Composantes_Principales 65536 x 20 V", 3,
       [&] { kept = Analyse_Composantes_Principales(data, n, m, 'V', 0.9); });
  // kept holds the count from the last of the three runs.
  std::printf("  components kept: %d\n", kept);
  Free_Matrice_Double(data, 1, n, 1, m);

  double** cov = RandomMatrix(20, 20, rng);
  // Copying the upper triangle onto the lower makes the matrix symmetric, and adding 20 to the
  // diagonal makes it strictly diagonally dominant: off-diagonal magnitudes in a row sum to under
  // 19, while the diagonal exceeds 19, so the matrix is positive definite, like a covariance.
  for (int i = 1; i <= 20; ++i) {
    cov[i][i] += 20.0;
    for (int j = 1; j < i; ++j) cov[i][j] = cov[j][i];
  }
  double** inverse = Alloc_Matrice_Double(1, 20, 1, 20);
  Time("Inverse_SVD 20 x 20", 1000, [&] { Inverse_SVD(cov, inverse, 20); });
  Time("Produit_Singulier_Oppose 20 x 20", 1000, [&] { Produit_Singulier_Oppose(cov, 20); });
  Free_Matrice_Double(inverse, 1, 20, 1, 20);
  Free_Matrice_Double(cov, 1, 20, 1, 20);

  const int big = 300;
  double** a = RandomMatrix(big, big, rng);
  double** u = Alloc_Matrice_Double(1, big, 1, big);
  double** v = Alloc_Matrice_Double(1, big, 1, big);
  double* w = Alloc_Vecteur_Double(1, big);
  int* indx = Alloc_Vecteur_Int(1, big);
  // u is reloaded from a before every call, so each run decomposes the same matrix; the copy is
  // counted in the time.
  Time("svdcmp 300 x 300", 3, [&] {
    for (int i = 1; i <= big; ++i) {
      for (int j = 1; j <= big; ++j) u[i][j] = a[i][j];
    }
    svdcmp(u, big, big, w, v);
  });
  // Same reload of u; indx and d are passed but never read afterwards.
  Time("ludcmp 300 x 300", 10, [&] {
    for (int i = 1; i <= big; ++i) {
      for (int j = 1; j <= big; ++j) u[i][j] = a[i][j];
    }
    double d = 0.0;
    ludcmp(u, big, indx, d);
  });
  Free_Vecteur_Int(indx, 1, big);
  Free_Vecteur_Double(w, 1, big);
  Free_Matrice_Double(v, 1, big, 1, big);
  Free_Matrice_Double(u, 1, big, 1, big);
  Free_Matrice_Double(a, 1, big, 1, big);

  // ru_maxrss is the peak over the whole process, so it also covers the 65536 x 20 matrix freed
  // earlier.
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("peak resident memory: %ld KiB\n", usage.ru_maxrss);
  return 0;
}
