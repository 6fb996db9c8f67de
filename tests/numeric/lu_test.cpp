/*
 * Tests ludcmp, which replaces a 1-based matrix by its LU factors with row exchanges recorded in
 * indx and their parity in d. It also tests Resolution_LU, which solves for one right-hand side in
 * place using those factors and indx. Random cases are checked against L·U = P·A, a cofactor
 * determinant and a known solution.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <utility>

#include "support/exit_guard.h"
#include "support/matrix_fixture.h"
#include <korvane/numeric/lu.h>

namespace {

using korvane_test::ExpectMatrixNear;
using korvane_test::Matrix;
using korvane_test::VecteurDouble;

// Determinant by cofactor expansion along the first row: slow, obviously right, fine for n <= 6.
double CofactorDeterminant(const Matrix& a) {
  const int n = a.rows();
  // A 1 by 1 matrix is its own determinant; larger ones recurse on their (n-1) by (n-1) minors.
  if (n == 1) return a[1][1];
  double det = 0.0;
  for (int col = 1; col <= n; ++col) {
    Matrix minor(n - 1, n - 1);
    for (int i = 2; i <= n; ++i) {
      int jj = 1;
      for (int j = 1; j <= n; ++j) {
        if (j != col) minor[i - 1][jj++] = a[i][j];
      }
    }
    // Signs alternate, starting with + at column 1.
    det += (col % 2 == 1 ? 1.0 : -1.0) * a[1][col] * CofactorDeterminant(minor);
  }
  return det;
}

TEST(Ludcmp, LaterRowWinsAnEqualScaledPivotMeasure) {
  Matrix a{{2, 1}, {4, 3}};
  int indx[3] = {};
  double d = 0.0;
  ludcmp(a.get(), 2, indx, d);
  // Both rows give a scaled pivot of 1 (2/2 and 4/4); row 2 is chosen, one exchange, so d = -1.
  // Then L21 = 2/4 = 0.5 and U22 = 1 - 0.5 * 3 = -0.5.
  EXPECT_EQ(d, -1.0);
  EXPECT_EQ(indx[1], 2);
  EXPECT_EQ(indx[2], 2);
  ExpectMatrixNear(a, {{4, 3}, {0.5, -0.5}}, 0.0);
  VecteurDouble b(1, 2);
  b[1] = 3;
  b[2] = 7;
  Resolution_LU(a.get(), 2, indx, b.get());
  // (3, 7) solves to (1, 1): 2 + 1 = 3 and 4 + 3 = 7.
  EXPECT_EQ(b[1], 1.0);
  EXPECT_EQ(b[2], 1.0);
  ExpectMatrixNear(a, {{4, 3}, {0.5, -0.5}}, 0.0);  // the solve leaves the factors alone
}

TEST(Ludcmp, ZeroPivotOfASingularMatrixBecomesOneHundredThousandth) {
  Matrix a{{1, 1}, {1, 1}};
  int indx[3] = {};
  double d = 0.0;
  ludcmp(a.get(), 2, indx, d);
  // U22 = 1 - 1 * 1 = 0 comes out as 1e-5.
  EXPECT_EQ(a[2][2], 1e-5);
  EXPECT_EQ(a[1][1], 1.0);
  EXPECT_EQ(a[2][1], 1.0);
}

TEST(LudcmpDeathTest, ARowOfZerosIsFatal) {
  Matrix a{{0, 0}, {1, 1}};
  int indx[3] = {};
  double d = 0.0;
  EXPECT_FATAL(ludcmp(a.get(), 2, indx, d), "Singular matrix in routine ludcmp");
  Matrix b{{1, 2, 3}, {4, 5, 6}, {0, 0, 0}};
  EXPECT_FATAL(ludcmp(b.get(), 3, indx, d), "Singular matrix in routine ludcmp");
}

// Applies the recorded exchanges to a copy of A in order: P.A.
void Permute(const Matrix& a, const int* indx) {
  for (int j = 1; j <= a.rows(); ++j) {
    // Exchanges are applied in the recorded order j = 1..n to reproduce the row order of the
    // factors.
    for (int k = 1; k <= a.cols(); ++k) std::swap(a[j][k], a[indx[j]][k]);
  }
}

TEST(Ludcmp, RandomMatricesFactorSolveAndGiveTheirDeterminant) {
  std::mt19937 rng(99);
  for (int n = 1; n <= 6; ++n) {
    for (int trial = 0; trial < 8; ++trial) {
      SCOPED_TRACE(testing::Message() << "n = " << n << " trial " << trial);
      Matrix a(n, n);
      korvane_test::FillRandom(a, rng, -5.0, 5.0);
      Matrix lu(n, n);
      // A copy is factored so that a stays intact for the determinant and the right-hand side.
      korvane_test::CopyInto(a, lu);
      std::vector<int> indx(n + 1);
      double d = 0.0;
      ludcmp(lu.get(), n, indx.data(), d);

      // L . U = P . A
      Matrix l(n, n);
      Matrix u(n, n);
      for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= n; ++j) {
          if (j < i) l[i][j] = lu[i][j];
          if (j == i) l[i][j] = 1.0;
          if (j >= i) u[i][j] = lu[i][j];
        }
      }
      Matrix product(n, n);
      korvane_test::Multiply(l, u, product);
      Matrix permuted(n, n);
      korvane_test::CopyInto(a, permuted);
      Permute(permuted, indx.data());
      EXPECT_LT(korvane_test::MaxAbsDifference(product, permuted), 1e-12);

      double det = d;
      // d is the determinant of P, so det(A) = d times the product of U's diagonal.
      for (int j = 1; j <= n; ++j) det *= lu[j][j];
      const double expected = CofactorDeterminant(a);
      EXPECT_NEAR(det, expected, 1e-10 * std::max(1.0, std::fabs(expected)));

      VecteurDouble x(1, n);
      VecteurDouble b(1, n);
      std::uniform_real_distribution<double> dist(-3.0, 3.0);
      for (int i = 1; i <= n; ++i) x[i] = dist(rng);
      for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= n; ++j) b[i] += a[i][j] * x[j];
      }
      // b = A·x, so the solve must give x back.
      Resolution_LU(lu.get(), n, indx.data(), b.get());
      for (int i = 1; i <= n; ++i) EXPECT_NEAR(b[i], x[i], 1e-8);
    }
  }
}

TEST(ResolutionLu, LeadingZerosOfTheRightHandSideAreSkippedSafely) {
  Matrix a{{4, -2, 1}, {-2, 4, -2}, {1, -2, 4}};
  int indx[4] = {};
  double d = 0.0;
  // The matrix is factored once; the solve leaves the factors unchanged, so they serve all four
  // right-hand sides.
  ludcmp(a.get(), 3, indx, d);
  const double rhs[][3] = {{0, 0, 0}, {0, 0, 1}, {0, 5, 0}, {1, 0, 0}};
  for (const auto& r : rhs) {
    Matrix original{{4, -2, 1}, {-2, 4, -2}, {1, -2, 4}};
    VecteurDouble b(1, 3);
    for (int i = 1; i <= 3; ++i) b[i] = r[i - 1];
    Resolution_LU(a.get(), 3, indx, b.get());
    // The solution is checked as A·b against the original matrix, since the factors no longer hold
    // A.
    for (int i = 1; i <= 3; ++i) {
      double sum = 0.0;
      for (int j = 1; j <= 3; ++j) sum += original[i][j] * b[j];
      EXPECT_NEAR(sum, r[i - 1], 1e-12);
    }
  }
}

}  // namespace
