/*
 * Tests three layers: the symmetric eigen solver, the builders of the cross-product, covariance
 * and correlation matrices, and the principal-component analysis on top of them. The eigen solver
 * first reduces a matrix to tridiagonal form in place, and Valeurs_Propres_Tridiagonale then
 * finishes the work on that form. Eigen pairs are checked through A z = d z, the orthonormality of
 * the vectors and the trace. The matrix builders are compared bit for bit with a plain
 * column-by-column reference, both on one thread and under several thread counts. The analysis is
 * checked for how many components it keeps, for preserving row lengths, and for odd inputs such as
 * unknown method letters and constant columns.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "support/exit_guard.h"
#include "support/matrix_fixture.h"
#include "support/test_support.h"
#include "support/thread_scope.h"
#include <korvane/numeric/pca.h>

namespace {

using korvane_test::ExpectMatrixNear;
using korvane_test::Matrix;
using korvane_test::VecteurDouble;

// Runs the two solver steps in order on a copy of the matrix. Reduction_Tridiagonale leaves the
// diagonal in d, the off-diagonal in e and the transform in z. Valeurs_Propres_Tridiagonale then
// reads that transform and turns d into eigenvalues and z into eigenvectors, column k pairing with
// d[k].
struct Eigen {
  Matrix z;
  VecteurDouble d;
  explicit Eigen(const Matrix& a) : z(a.rows(), a.rows()), d(1, a.rows()) {
    const int m = a.rows();
    korvane_test::CopyInto(a, z);
    // e is needed only between the two calls, so it is a local rather than a member.
    const VecteurDouble e(1, m);
    Reduction_Tridiagonale(z.get(), m, d.get(), e.get());
    Valeurs_Propres_Tridiagonale(d.get(), e.get(), m, z.get());
  }
};

// A . z_k = d_k . z_k for every k, and the z_k are orthonormal.
void ExpectEigenPairs(const Matrix& a) {
  const int m = a.rows();
  const Eigen eigen(a);
  // Tolerances are relative to the largest entry but never smaller than 1e-12, so the all-zero
  // case still gets a usable absolute bound.
  const double scale = std::max(1.0, korvane_test::MaxAbs(a));
  for (int k = 1; k <= m; ++k) {
    for (int i = 1; i <= m; ++i) {
      double az = 0.0;
      for (int j = 1; j <= m; ++j) az += a[i][j] * eigen.z[j][k];
      // One row of A z_k against d_k z_k.
      EXPECT_NEAR(az, eigen.d[k] * eigen.z[i][k], 1e-12 * scale) << "k = " << k << ", i = " << i;
    }
  }
  std::vector<int> all;
  // Every eigenvector column is checked, including those of repeated or zero eigenvalues.
  for (int k = 1; k <= m; ++k) all.push_back(k);
  EXPECT_LT(korvane_test::OrthonormalityError(eigen.z, all), 1e-12);
  double trace = 0.0;
  double sum = 0.0;
  for (int k = 1; k <= m; ++k) {
    trace += a[k][k];
    sum += eigen.d[k];
  }
  // The eigenvalues must add up to the trace; the bound grows with m because each of the m terms
  // carries its own rounding error.
  EXPECT_NEAR(sum, trace, 1e-12 * scale * m);
}

// Draws every entry and then copies the upper triangle over the lower one, so the matrix is
// exactly symmetric.
void FillRandomSymmetric(const Matrix& a, std::mt19937& rng) {
  korvane_test::FillRandom(a, rng, -4.0, 4.0);
  for (int i = 1; i <= a.rows(); ++i) {
    for (int j = 1; j < i; ++j) a[i][j] = a[j][i];
  }
}

// The fixed seed keeps the random matrices the same on every run; sizes 1 to 10 include the 1x1
// case, which has no off-diagonal.
TEST(SymmetricEigen, RandomMatricesOfEverySizeGiveEigenPairs) {
  std::mt19937 rng(31);
  for (int m = 1; m <= 10; ++m) {
    for (int trial = 0; trial < 4; ++trial) {
      SCOPED_TRACE(testing::Message() << "m = " << m << " trial " << trial);
      Matrix a(m, m);
      FillRandomSymmetric(a, rng);
      ExpectEigenPairs(a);
    }
  }
}

TEST(SymmetricEigen, StructuredMatrices) {
  const Matrix cases[] = {
      Matrix{{2, 1, 1}, {1, 2, 1}, {1, 1, 2}},                          // repeated eigenvalue 1, and 4
      Matrix{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},                          // identity
      Matrix{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}},                          // zero
      Matrix{{5, 0, 0, 0}, {0, -3, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 7}},  // diagonal
      Matrix{{0, 0, 0, 1}, {0, 0, 1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}},   // zero leading parts of rows
      Matrix{{1e8, 1}, {1, 1e-8}},                                      // wide range
  };
  // Each case stresses the iteration differently: equal eigenvalues, matrices that are already
  // diagonal, zero leading row parts, and entries sixteen orders of magnitude apart.
  for (const Matrix& a : cases) ExpectEigenPairs(a);
}

// After the reduction, q holds an orthogonal Q, and the tridiagonal T built from d and from
// e[2..m] must satisfy Q T Q^T = A.
TEST(SymmetricEigen, TridiagonalFormReproducesTheMatrix) {
  std::mt19937 rng(8);
  for (int m = 1; m <= 7; ++m) {
    Matrix a(m, m);
    FillRandomSymmetric(a, rng);
    Matrix q(m, m);
    korvane_test::CopyInto(a, q);
    const VecteurDouble d(1, m);
    const VecteurDouble e(1, m);
    Reduction_Tridiagonale(q.get(), m, d.get(), e.get());
    // The first row of T has nothing to its left, so e[1] has no place in T and must come back
    // zero.
    EXPECT_EQ(e[1], 0.0);
    Matrix t(m, m);
    for (int i = 1; i <= m; ++i) {
      t[i][i] = d[i];
      // e[i] couples rows i-1 and i and is placed on both sides of the diagonal.
      if (i > 1) t[i][i - 1] = t[i - 1][i] = e[i];
    }
    // Q . T . Q^T = A
    Matrix qt(m, m);
    korvane_test::Multiply(q, t, qt);
    Matrix rebuilt(m, m);
    for (int i = 1; i <= m; ++i) {
      for (int j = 1; j <= m; ++j) {
        double sum = 0.0;
        // Reading q[j][k] instead of q[k][j] multiplies by Q^T without forming it.
        for (int k = 1; k <= m; ++k) sum += qt[i][k] * q[j][k];
        rebuilt[i][j] = sum;
      }
    }
    EXPECT_LT(korvane_test::MaxAbsDifference(rebuilt, a), 1e-12) << "m = " << m;
  }
}

// A NaN fails every convergence test, so the solver must stop with this fatal message rather than
// loop for ever.
TEST(SymmetricEigenDeathTest, ValuesThatAreNotNumbersStopAfterThirtySweeps) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  Matrix z{{1, 0}, {0, 1}};
  const VecteurDouble d(1, 2);
  const VecteurDouble e(1, 2);
  d[1] = nan;
  d[2] = 1.0;
  // A non-zero e[2] means the 2x2 matrix is not already diagonal, so the iteration has to run.
  e[2] = 1.0;
  EXPECT_FATAL(Valeurs_Propres_Tridiagonale(d.get(), e.get(), 2, z.get()),
               "no convergence in 30 Valeurs_Propres_Tridiagonale iterations");
}

// Worked numbers: the cross products are 1+4+9+16 = 30 for column 1 and 5(1+2+3+4) = 50 for
// columns 1 and 3. Under covariance the means 2.5, 5 and 5 are subtracted in place, and the
// squared deviations are summed without dividing by n: 2(2.25) + 2(0.25) = 5.
TEST(VariableMatrices, CorrelationCovarianceAndCrossProducts) {
  // Column 2 is twice column 1, column 3 is constant.
  Matrix data{{1, 2, 5}, {2, 4, 5}, {3, 6, 5}, {4, 8, 5}};
  Matrix out(3, 3);
  Matrice_Produits_Croises(data.get(), 4, 3, out.get());
  ExpectMatrixNear(out, {{30, 60, 50}, {60, 120, 100}, {50, 100, 100}}, 0.0);
  // Cross products must leave the data untouched, unlike the other two builders.
  ExpectMatrixNear(data, {{1, 2, 5}, {2, 4, 5}, {3, 6, 5}, {4, 8, 5}}, 0.0);

  Matrix centred{{1, 2, 5}, {2, 4, 5}, {3, 6, 5}, {4, 8, 5}};
  Matrice_Covariance_Colonnes(centred.get(), 4, 3, out.get());
  ExpectMatrixNear(centred, {{-1.5, -3, 0}, {-0.5, -1, 0}, {0.5, 1, 0}, {1.5, 3, 0}}, 0.0);
  ExpectMatrixNear(out, {{5, 10, 0}, {10, 20, 0}, {0, 0, 0}}, 1e-12);

  Matrix standard{{1, 2, 5}, {2, 4, 5}, {3, 6, 5}, {4, 8, 5}};
  Matrice_Correlation(standard.get(), 4, 3, out.get());
  // Perfectly correlated columns correlate to 1; the constant column (sigma taken as 1) to 0, with a unit diagonal.
  ExpectMatrixNear(out, {{1, 1, 0}, {1, 1, 0}, {0, 0, 1}}, 1e-12);
  // For column 1, sigma = sqrt(5/4), so the divisor is 2 x 1.118 = 2.236 and the first entry is
  // -1.5 / 2.236, about -0.671.
  const double s = std::sqrt(4.0) * std::sqrt(1.25);  // sqrt(n) . sigma of column 1
  EXPECT_NEAR(standard[1][1], -1.5 / s, 1e-15);
  // The constant column is centred to zero and then divided by sqrt(n) x 1, so it stays exactly
  // zero.
  EXPECT_EQ(standard[1][3], 0.0);
}

// The matrices written column by column as the definitions read: every mean, deviation and product sum walks one
// column (or pair of columns) over the rows in increasing order.
void ColumnByColumnMatrix(const Matrix& data, char method, const Matrix& out) {
  // Reference builder. 'S' skips centring, 'V' centres each column, and 'R' also divides each
  // column by sqrt(n) sigma. The comparison is bit for bit, so every operation here, such as
  // multiplying by 1/n rather than dividing, has to match the code under test exactly.
  const int n = data.rows(), m = data.cols();
  for (int j = 1; j <= m && method != 'S'; ++j) {
    double sum = 0.0;
    for (int i = 1; i <= n; ++i) sum += data[i][j];
    const double mean = (1.0 / n) * sum;
    double squares = 0.0;
    for (int i = 1; i <= n; ++i) squares += (data[i][j] - mean) * (data[i][j] - mean);
    double sigma = std::sqrt((1.0 / n) * squares);
    // A sigma of 0.005 or less is taken as 1, so a constant or nearly constant column is not blown
    // up; for n = 1 sigma is 0 and this branch is taken.
    if (sigma <= 0.005) sigma = 1.0;
    const double divisor = method == 'R' ? std::sqrt(static_cast<double>(n)) * sigma : 1.0;
    for (int i = 1; i <= n; ++i) data[i][j] = method == 'R' ? (data[i][j] - mean) / divisor : data[i][j] - mean;
  }
  for (int j1 = 1; j1 <= m; ++j1) {
    for (int j2 = j1; j2 <= m; ++j2) {
      double sum = 0.0;
      for (int i = 1; i <= n; ++i) sum += data[i][j1] * data[i][j2];
      // Only pairs with j2 >= j1 are summed and the result is mirrored; under 'R' the diagonal is
      // set to exactly 1 rather than to the computed sum.
      out[j1][j2] = out[j2][j1] = (method == 'R' && j1 == j2) ? 1.0 : sum;
    }
  }
}

// Compares through korvane_test::Bits with no tolerance, so any difference in the order of a sum
// shows up as a failure.
void ExpectSameBits(const Matrix& actual, const Matrix& expected) {
  for (int i = 1; i <= expected.rows(); ++i) {
    for (int j = 1; j <= expected.cols(); ++j) {
      EXPECT_EQ(korvane_test::Bits(actual[i][j]), korvane_test::Bits(expected[i][j]))
          << "at [" << i << "][" << j << "]";
    }
  }
}

// The sizes run from 1x1 up to 1000x40, and each method is checked on both the output matrix and
// the data it rewrites in place.
TEST(VariableMatrices, EqualTheColumnByColumnSumsToTheLastBit) {
  std::mt19937 rng(31);
  const int sizes[][2] = {{1, 1}, {2, 5}, {7, 3}, {300, 17}, {1000, 40}};
  for (const auto& size : sizes) {
    for (char method : {'R', 'V', 'S'}) {
      SCOPED_TRACE(testing::Message() << size[0] << " x " << size[1] << ", " << method);
      Matrix data(size[0], size[1]);
      korvane_test::FillRandom(data, rng, -300.0, 700.0);
      // For n = 1 or 2 this tiny value makes column 1 fall under the 0.005 sigma cut.
      data[1][1] = 0.001;  // a nearly constant first column when n is small
      Matrix expected(size[0], size[1]);
      korvane_test::CopyInto(data, expected);
      Matrix out(size[1], size[1]), expectedOut(size[1], size[1]);
      ColumnByColumnMatrix(expected, method, expectedOut);
      if (method == 'R') Matrice_Correlation(data.get(), size[0], size[1], out.get());
      if (method == 'V') Matrice_Covariance_Colonnes(data.get(), size[0], size[1], out.get());
      if (method == 'S') Matrice_Produits_Croises(data.get(), size[0], size[1], out.get());
      ExpectSameBits(out, expectedOut);
      ExpectSameBits(data, expected);
    }
  }
}

// Large enough for the product sums to be shared among threads (rows not a multiple of four): every count gives
// the bits of the column-by-column sums.
TEST(VariableMatrices, SumsSharedAmongThreadsGiveTheColumnByColumnBits) {
  // The 9001 rows are not a multiple of four; each reference is computed once per method and
  // reused for every thread count.
  std::mt19937 rng(37);
  const int n = 9001, m = 64;
  Matrix original(n, m);
  korvane_test::FillRandom(original, rng, -300.0, 700.0);
  for (char method : {'R', 'V', 'S'}) {
    Matrix expected(n, m), expectedOut(m, m);
    korvane_test::CopyInto(original, expected);
    ColumnByColumnMatrix(expected, method, expectedOut);
    for (const int threads : korvane_test::kCheckedThreadCounts) {
      SCOPED_TRACE(testing::Message() << method << ", " << threads << " threads");
      // Each pass runs under one of the thread counts in kCheckedThreadCounts, on a fresh copy of
      // the data, because the builders overwrite it.
      const korvane_test::ScopedThreadCount scope(threads);
      Matrix data(n, m), out(m, m);
      korvane_test::CopyInto(original, data);
      if (method == 'R') Matrice_Correlation(data.get(), n, m, out.get());
      if (method == 'V') Matrice_Covariance_Colonnes(data.get(), n, m, out.get());
      if (method == 'S') Matrice_Produits_Croises(data.get(), n, m, out.get());
      ExpectSameBits(out, expectedOut);
    }
  }
}

// Column 2 is 2 x column 1 + 1 (3, 5, 9 against 1, 2, 4), so the correlation matrix is all ones,
// with eigenvalues 0 and 2.
TEST(PrincipalComponents, PerfectlyCorrelatedPairHasEigenvaluesZeroAndTwo) {
  Matrix data{{1, 3}, {2, 5}, {4, 9}};
  Matrix out(2, 2);
  Matrice_Correlation(data.get(), 3, 2, out.get());
  const Eigen eigen(out);
  // No order of eigenvalues is assumed.
  const double low = std::min(eigen.d[1], eigen.d[2]);
  const double high = std::max(eigen.d[1], eigen.d[2]);
  EXPECT_NEAR(low, 0.0, 1e-12);
  EXPECT_NEAR(high, 2.0, 1e-12);
}

// Cross products diag(9, 4, 1): the QL step leaves a diagonal matrix as it is, and components are counted from
// index m down, so the smallest eigenvalue comes first.
TEST(PrincipalComponents, CountsFromTheLastEigenvalueAsLeftUnsorted) {
  // The cross products are diag(9, 4, 1), 14 in all. Counted from the smallest, the cumulative
  // shares are 1/14 (about 0.0714), 5/14 (about 0.35714) and 1. The count kept is the first k
  // whose share reaches the threshold, so 1/14 gives 1, 0.357 gives 2 and 0.5 gives 3. Thresholds
  // of 0 or below keep none, and thresholds above 1 stop at m.
  const struct {
    double threshold;
    int kept;
  } cases[] = {{-1.0, 0}, {0.0, 0}, {0.05, 1}, {1.0 / 14.0, 1}, {0.3, 2}, {0.357, 2}, {0.5, 3}, {1.0, 3}, {2.0, 3}};
  for (const auto& c : cases) {
    Matrix data{{3, 0, 0}, {0, 2, 0}, {0, 0, 1}};
    // On return, data holds the component scores in place of the input.
    const int kept = Analyse_Composantes_Principales(data.get(), 3, 3, 'S', c.threshold);
    EXPECT_EQ(kept, c.kept) << "threshold " << c.threshold;
    if (kept >= 1) {
      // Component 1 is the eigenvector of eigenvalue 1, the third variable (up to sign).
      EXPECT_EQ(std::fabs(data[3][1]), 1.0);
      EXPECT_EQ(data[1][1], 0.0);
    }
  }
}

// The data is prepared the way each method would, and the test checks that every row keeps its
// squared length. That only holds if the scores come from an orthonormal basis with every
// component kept, and a threshold of 1.5 keeps all m.
TEST(PrincipalComponents, ScoresAreAnOrthogonalChangeOfBasis) {
  std::mt19937 rng(4);
  for (char method : {'S', 'V', 'R'}) {
    const int n = 12;
    const int m = 4;
    Matrix data(n, m);
    korvane_test::FillRandom(data, rng, 0.0, 10.0);
    Matrix prepared(n, m);
    korvane_test::CopyInto(data, prepared);
    // Only the in-place preparation of `prepared` matters here; the matrix written to `unused` is
    // discarded.
    Matrix unused(m, m);
    if (method == 'V') Matrice_Covariance_Colonnes(prepared.get(), n, m, unused.get());
    if (method == 'R') Matrice_Correlation(prepared.get(), n, m, unused.get());
    const int kept = Analyse_Composantes_Principales(data.get(), n, m, method, 1.5);
    ASSERT_EQ(kept, m);
    for (int i = 1; i <= n; ++i) {
      double before = 0.0;
      double after = 0.0;
      for (int k = 1; k <= m; ++k) {
        before += prepared[i][k] * prepared[i][k];
        after += data[i][k] * data[i][k];
      }
      // The bound is relative for rows of large norm and absolute below 1.
      EXPECT_NEAR(after, before, 1e-10 * std::max(1.0, before)) << method << " row " << i;
    }
  }
}

TEST(PrincipalComponents, ThresholdZeroKeepsThePreparedValues) {
  Matrix data{{1, 2}, {3, 1}, {5, 6}};
  // The column means are 3 and 3, so the centred rows are (-2, -1), (0, -2) and (2, 3).
  EXPECT_EQ(Analyse_Composantes_Principales(data.get(), 3, 2, 'V', 0.0), 0);
  ExpectMatrixNear(data, {{-2, -1}, {0, -2}, {2, 3}}, 1e-15);
}

TEST(PrincipalComponents, MethodLettersAreCaseInsensitive) {
  for (char upper : {'R', 'V', 'S'}) {
    // Relies on the letters being contiguous, as they are in ASCII.
    const char lower = static_cast<char>(upper - 'A' + 'a');
    Matrix a{{1, 2, 0}, {3, 1, 1}, {5, 6, 2}, {0, 1, 7}};
    Matrix b{{1, 2, 0}, {3, 1, 1}, {5, 6, 2}, {0, 1, 7}};
    const int ka = Analyse_Composantes_Principales(a.get(), 4, 3, upper, 0.8);
    const int kb = Analyse_Composantes_Principales(b.get(), 4, 3, lower, 0.8);
    EXPECT_EQ(ka, kb);
    // Both cases must produce exactly the same scores, not just close ones.
    EXPECT_EQ(korvane_test::MaxAbsDifference(a, b), 0.0) << upper;
  }
}

TEST(PrincipalComponents, NoVariationKeepsNoComponent) {
  // An unknown method letter leaves the matrix at zero; so do constant columns under V.
  Matrix data{{1, 2}, {3, 4}};
  // An unknown letter keeps nothing and leaves the data unchanged.
  EXPECT_EQ(Analyse_Composantes_Principales(data.get(), 2, 2, 'X', 0.9), 0);
  ExpectMatrixNear(data, {{1, 2}, {3, 4}}, 0.0);
  Matrix constant{{7, 7}, {7, 7}, {7, 7}};
  // Centring leaves only zeros and a total variance of zero, yet no entry may come out as NaN.
  EXPECT_EQ(Analyse_Composantes_Principales(constant.get(), 3, 2, 'V', 0.9), 0);
  ExpectMatrixNear(constant, {{0, 0}, {0, 0}, {0, 0}}, 0.0);
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 2; ++j) EXPECT_FALSE(std::isnan(constant[i][j]));
  }
}

TEST(PrincipalComponents, ConstantColumnUnderCorrelationStaysFinite) {
  Matrix data{{1, 4}, {2, 4}, {3, 4}, {6, 4}};
  // The constant column's sigma is taken as 1, so both components are kept at threshold 2 and
  // every score stays finite.
  const int kept = Analyse_Composantes_Principales(data.get(), 4, 2, 'R', 2.0);
  EXPECT_EQ(kept, 2);
  for (int i = 1; i <= 4; ++i) {
    EXPECT_TRUE(std::isfinite(data[i][1]));
    EXPECT_TRUE(std::isfinite(data[i][2]));
  }
}

}  // namespace
