/*
 * Tests svdcmp, which overwrites an m x n matrix with U and returns the singular values w and an n
 * x n V. Random, rank-deficient and structured matrices are covered, along with Hypotenuse, the
 * singular-value products and Inverse_SVD. Each decomposition is checked in three ways: A is
 * rebuilt, V and U's columns are checked for orthonormality, and the squared singular values are
 * compared with the squared Frobenius norm. Tolerances grow with the size, in line with the
 * single-precision rotations.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "support/exit_guard.h"
#include "support/matrix_fixture.h"
#include <korvane/numeric/svd.h>

namespace {

using korvane_test::ExpectMatrixNear;
using korvane_test::Matrix;
using korvane_test::VecteurDouble;

// The rotations use the single-precision ratio of Hypotenuse, so each one is accurate to about 1e-8 relative,
// and the errors add up with the number of rotations, which grows with the size.
constexpr double kTolerance = 1e-7;

// Above 1e-7 once m + n exceeds 5; for example, a 30x20 matrix gets 1e-6.
double ToleranceFor(int m, int n) { return std::max(kTolerance, 2e-8 * (m + n)); }

struct Factors {
  Matrix u;
  VecteurDouble w;
  Matrix v;
  // u starts as a copy of a because svdcmp overwrites its first argument with U.
  Factors(const Matrix& a) : u(a.rows(), a.cols()), w(1, a.cols()), v(a.cols(), a.cols()) {
    korvane_test::CopyInto(a, u);
    svdcmp(u.get(), a.rows(), a.cols(), w.get(), v.get());
  }
};

// Checks A = U . diag(w) . V^T, w >= 0, V orthogonal and orthonormal columns of U (every column when m >= n,
// the columns of non-zero singular values otherwise).
void ExpectValidDecomposition(const Matrix& a) {
  const int m = a.rows();
  const int n = a.cols();
  const Factors f(a);
  const double tolerance = ToleranceFor(m, n);
  const double scale = std::max(1.0, korvane_test::MaxAbs(a));
  double largest = 0.0;
  for (int j = 1; j <= n; ++j) {
    EXPECT_GE(f.w[j], 0.0);
    largest = std::max(largest, f.w[j]);
  }
  Matrix rebuilt(m, n);
  for (int i = 1; i <= m; ++i) {
    for (int j = 1; j <= n; ++j) {
      double sum = 0.0;
      // A = U diag(w) V^T, so V is read transposed as v[j][k].
      for (int k = 1; k <= n; ++k) sum += f.u[i][k] * f.w[k] * f.v[j][k];
      rebuilt[i][j] = sum;
    }
  }
  EXPECT_LT(korvane_test::MaxAbsDifference(rebuilt, a), tolerance * scale);
  std::vector<int> all;
  std::vector<int> significant;
  for (int j = 1; j <= n; ++j) {
    all.push_back(j);
    // Singular values below 1e-9 of the largest count as zero, and their U columns are not held to
    // orthonormality.
    if (f.w[j] > 1e-9 * largest) significant.push_back(j);
  }
  EXPECT_LT(korvane_test::OrthonormalityError(f.v, all), tolerance);
  // When m < n, U has more columns than m dimensions can hold orthonormal, so only the significant
  // ones are checked.
  EXPECT_LT(korvane_test::OrthonormalityError(f.u, m >= n ? all : significant), tolerance);
  // The squares of the singular values add up to the squared Frobenius norm.
  double squares = 0.0;
  double frobenius = 0.0;
  for (int j = 1; j <= n; ++j) squares += f.w[j] * f.w[j];
  for (int i = 1; i <= m; ++i) {
    for (int j = 1; j <= n; ++j) frobenius += a[i][j] * a[i][j];
  }
  EXPECT_NEAR(squares, frobenius, tolerance * std::max(1.0, frobenius));
}

// A non-zero rank builds A as an m x rank factor times a rank x n factor, so A's rank is at most
// that value.
struct Shape {
  int m;
  int n;
  int rank;  // 0: full (random entries)
};

TEST(Svdcmp, DecomposesEveryShapeOfRandomMatrices) {
  // The shapes cover square, tall, wide and rank-deficient matrices, up to 30x20 and 20x30.
  const Shape shapes[] = {{1, 1, 0}, {2, 2, 0}, {3, 3, 0},   {5, 5, 0},   {8, 8, 0},   {6, 3, 0},  {9, 2, 0},
                          {4, 1, 0}, {3, 6, 0}, {2, 5, 0},   {1, 4, 0},   {5, 4, 2},   {4, 4, 1},  {6, 6, 3},
                          {3, 5, 1}, {7, 3, 1}, {30, 20, 0}, {20, 30, 0}, {25, 25, 0}, {12, 12, 5}};
  std::mt19937 rng(2024);
  for (const Shape& s : shapes) {
    for (int trial = 0; trial < 5; ++trial) {
      SCOPED_TRACE(testing::Message() << s.m << "x" << s.n << " rank " << s.rank << " trial " << trial);
      Matrix a(s.m, s.n);
      if (s.rank == 0) {
        korvane_test::FillRandom(a, rng, -10.0, 10.0);
      } else {
        Matrix left(s.m, s.rank);
        Matrix right(s.rank, s.n);
        korvane_test::FillRandom(left, rng);
        korvane_test::FillRandom(right, rng);
        korvane_test::Multiply(left, right, a);
      }
      ExpectValidDecomposition(a);
    }
  }
}

TEST(Svdcmp, DecomposesStructuredMatrices) {
  const Matrix cases[] = {
      Matrix{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}},  // zero
      Matrix{{0, 0}, {0, 0}, {0, 0}},           // zero, tall
      Matrix{{1, 1, 1}, {1, 1, 1}},             // rank one, wide
      Matrix{{1, 0, 0}, {0, 0, 0}, {0, 0, 2}},  // a zero column and row
      Matrix{{0, 1, 0}, {0, 0, 1}, {0, 0, 0}},  // nilpotent
      Matrix{{1e-150, 0}, {0, 1e150}},          // huge range
      Matrix{{1, 2}, {2, 4.000000001}},         // nearly singular
      Matrix{{2, -1, 0, 0}, {-1, 2, -1, 0}, {0, -1, 2, -1}, {0, 0, -1, 2}},
  };
  for (const Matrix& a : cases) ExpectValidDecomposition(a);

  // Ill-conditioned: the Hilbert matrix of order 6 (condition about 1.5e7).
  Matrix hilbert(6, 6);
  // Indices are 1-based, so H[1][1] = 1 and H[2][3] = 1/4.
  for (int i = 1; i <= 6; ++i) {
    for (int j = 1; j <= 6; ++j) hilbert[i][j] = 1.0 / (i + j - 1);
  }
  ExpectValidDecomposition(hilbert);
}

TEST(Svdcmp, OrthogonalMatrixHasAllSingularValuesOne) {
  // Each column has four entries of +-0.5, so its length is 1 and the columns are orthonormal.
  Matrix h{{0.5, 0.5, 0.5, 0.5}, {0.5, -0.5, 0.5, -0.5}, {0.5, 0.5, -0.5, -0.5}, {0.5, -0.5, -0.5, 0.5}};
  ExpectValidDecomposition(h);
  const Factors f(h);
  for (int j = 1; j <= 4; ++j) EXPECT_NEAR(f.w[j], 1.0, kTolerance);
}

TEST(Svdcmp, DiagonalAndOneByOneCases) {
  Matrix d{{3, 0}, {0, 4}};
  const Factors f(d);
  // The order of the singular values is not assumed.
  const double small = std::min(f.w[1], f.w[2]);
  const double large = std::max(f.w[1], f.w[2]);
  EXPECT_NEAR(small, 3.0, 1e-12);
  EXPECT_NEAR(large, 4.0, 1e-12);
  for (int i = 1; i <= 2; ++i) {
    for (int j = 1; j <= 2; ++j) {
      // Singular vectors are defined only up to sign, so absolute values are compared.
      EXPECT_NEAR(std::fabs(f.u[i][j]), i == j ? 1.0 : 0.0, 1e-12);
      EXPECT_NEAR(std::fabs(f.v[i][j]), i == j ? 1.0 : 0.0, 1e-12);
    }
  }

  Matrix one{{-5}};
  const Factors g(one);
  // The singular value stays positive and the sign of -5 ends up in U, not in V.
  EXPECT_EQ(g.w[1], 5.0);
  EXPECT_EQ(g.u[1][1], -1.0);
  EXPECT_EQ(g.v[1][1], 1.0);
}

TEST(SvdcmpDeathTest, ValuesThatAreNotNumbersNeverConverge) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  Matrix a{{1, nan}, {2, 3}};
  // Constructing Factors runs svdcmp, so the fatal stop happens inside the checked statement.
  EXPECT_FATAL(Factors f(a), "no convergence in 30 svdcmp iterations");
}

// The result is |larger| sqrt(1 + r^2), with the ratio r of the smaller to the larger value
// rounded to float.
TEST(Hypotenuse, RoundsTheRatioToSinglePrecision) {
  EXPECT_EQ(Hypotenuse(3, 4), 5.0);
  EXPECT_EQ(Hypotenuse(-4, 3), 5.0);
  EXPECT_EQ(Hypotenuse(0, 0), 0.0);
  EXPECT_EQ(Hypotenuse(0, -7), 7.0);
  // r^2 = 1e-18 vanishes next to 1.
  EXPECT_EQ(Hypotenuse(1, 1e-9), 1.0);
  const double r = static_cast<float>(1.0 / 3.0);
  EXPECT_EQ(Hypotenuse(1, 1.0 / 3.0), std::sqrt(1.0 + r * r));
  // Because 1/3 rounded to float differs from the double value, the two results differ in their
  // last bits.
  EXPECT_NE(Hypotenuse(1, 1.0 / 3.0), std::sqrt(1.0 + 1.0 / 9.0));
  // Scaling by the larger value avoids squaring 1e300, and the same holds for 1e-300, whose square
  // would underflow.
  EXPECT_EQ(Hypotenuse(1e300, 1e300), 1e300 * std::sqrt(2.0));  // no overflow
  EXPECT_EQ(Hypotenuse(1e-300, 0), 1e-300);
}

// Produit_Singulier multiplies the singular values, giving |det|; it also sets `running` and
// leaves the matrix unchanged.
TEST(SingularProducts, EqualTheAbsoluteDeterminant) {
  Matrix a{{2, 0}, {0, 3}};
  double running = 0.0;
  EXPECT_NEAR(Produit_Singulier(a.get(), 2, running), 6.0, 1e-12);
  EXPECT_NEAR(running, 6.0, 1e-12);
  EXPECT_NEAR(Produit_Singulier_Oppose(a.get(), 2), -6.0, 1e-12);
  ExpectMatrixNear(a, {{2, 0}, {0, 3}}, 0.0);  // unchanged

  Matrix swap{{0, 1}, {1, 0}};
  // The swap has det = -1, but the product of its singular values is 1.
  EXPECT_NEAR(Produit_Singulier(swap.get(), 2, running), 1.0, 1e-12);

  // Expanding along row 1: 1(24 - 0) - 2(0 - 5) + 3(0 - 4) = 24 + 10 - 12 = 22.
  Matrix m{{1, 2, 3}, {0, 4, 5}, {1, 0, 6}};  // det = 22
  EXPECT_NEAR(Produit_Singulier(m.get(), 3, running), 22.0, 22.0 * kTolerance);
  EXPECT_NEAR(Produit_Singulier_Oppose(m.get(), 3), -22.0, 22.0 * kTolerance);

  Matrix singular{{1, 2}, {2, 4}};
  EXPECT_NEAR(Produit_Singulier(singular.get(), 2, running), 0.0, 1e-12);
}

TEST(InverseSvd, InvertsAndGivesTheInverseOfTheTransposeForNonSymmetricMatrices) {
  Matrix out(2, 2);
  Matrix a{{2, 0}, {0, 4}};
  Inverse_SVD(a.get(), out.get(), 2);
  ExpectMatrixNear(out, {{0.5, 0}, {0, 0.25}}, 1e-12);
  ExpectMatrixNear(a, {{2, 0}, {0, 4}}, 0.0);

  Matrix singular{{2, 0}, {0, 0}};
  Inverse_SVD(singular.get(), out.get(), 2);
  // The zero singular value contributes nothing, so the zero part of the diagonal stays zero.
  ExpectMatrixNear(out, {{0.5, 0}, {0, 0}}, 1e-12);

  Matrix upper{{1, 2}, {0, 1}};
  Inverse_SVD(upper.get(), out.get(), 2);
  // The inverse of (1 2; 0 1) is (1 -2; 0 1), and the result is its transpose.
  ExpectMatrixNear(out, {{1, 0}, {-2, 1}}, kTolerance);
}

// The matrices are symmetric, so the transpose that Inverse_SVD returns equals the inverse itself.
TEST(InverseSvd, RandomSymmetricMatricesTimesTheirInverseGiveTheIdentity) {
  std::mt19937 rng(5);
  for (int n = 1; n <= 7; ++n) {
    Matrix a(n, n);
    korvane_test::FillRandom(a, rng);
    for (int i = 1; i <= n; ++i) {
      a[i][i] += n;  // well conditioned
      for (int j = 1; j < i; ++j) a[i][j] = a[j][i];
    }
    Matrix inverse(n, n);
    Inverse_SVD(a.get(), inverse.get(), n);
    Matrix product(n, n);
    korvane_test::Multiply(a, inverse, product);
    for (int i = 1; i <= n; ++i) {
      for (int j = 1; j <= n; ++j) EXPECT_NEAR(product[i][j], i == j ? 1.0 : 0.0, kTolerance) << "n = " << n;
    }
  }
}

}  // namespace
