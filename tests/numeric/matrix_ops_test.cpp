/*
 * Tests the dense matrix routines on 1-based matrices and vectors. It covers products that write
 * over an operand and matrix-vector products on either side. It also covers a scalar product
 * summed in long double, elementwise sum, difference and scaling, and square transposition. It
 * ends with small helpers and Racine_Carree_Matrice, an iterated principal square root checked
 * against known roots and by squaring back.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <random>

#include "support/matrix_fixture.h"
#include "support/test_support.h"
#include <korvane/numeric/matrix_ops.h>

namespace {

using korvane_test::ExpectMatrixNear;
using korvane_test::Matrix;
using korvane_test::MaxAbsDifference;

TEST(MatrixProducts, OutputMayOverwriteEitherOperand) {
  Matrix a{{1, 2}, {3, 4}};
  Matrix b{{0, 1}, {1, 0}};
  // Multiplying by the swap matrix on the right swaps a's columns, and the result is written into
  // a itself.
  Produit_Matrices(a.get(), b.get(), a.get(), 2, 2, 2);
  ExpectMatrixNear(a, {{2, 1}, {4, 3}}, 0.0);

  Matrix c{{1, 2}, {3, 4}};
  Matrix d{{0, 1}, {1, 0}};
  // On the left it swaps rows, and the result is written into the right operand c.
  Produit_Matrices(d.get(), c.get(), c.get(), 2, 2, 2);
  ExpectMatrixNear(c, {{3, 4}, {1, 2}}, 0.0);
}

TEST(MatrixProducts, RectangularShapesMatchTheTextbookProduct) {
  std::mt19937 rng(7);
  // Each shape is rows of A, then columns of A (the rows of B), then columns of B.
  const int shapes[][3] = {{1, 1, 1}, {2, 3, 4}, {4, 1, 3}, {3, 5, 1}, {6, 6, 6}};
  for (const auto& s : shapes) {
    Matrix a(s[0], s[1]);
    Matrix b(s[1], s[2]);
    Matrix expected(s[0], s[2]);
    Matrix actual(s[0], s[2]);
    korvane_test::FillRandom(a, rng);
    korvane_test::FillRandom(b, rng);
    korvane_test::Multiply(a, b, expected);
    Produit_Matrices(a.get(), b.get(), actual.get(), s[0], s[1], s[2]);
    // Exact equality, not a tolerance.
    EXPECT_EQ(MaxAbsDifference(actual, expected), 0.0);
  }
}

TEST(VectorProducts, RowAndColumnForms) {
  Matrix m{{1, 2}, {3, 4}};
  const korvane::VecteurDouble x(1, 2);
  x[1] = 1;
  x[2] = 1;
  const korvane::VecteurDouble y(1, 2);
  // x·m = (1 + 3, 2 + 4) = (4, 6); m·x = (1 + 2, 3 + 4) = (3, 7).
  Produit_Vecteur_Matrice(x.get(), m.get(), y.get(), 2, 2);
  EXPECT_EQ(y[1], 4);
  EXPECT_EQ(y[2], 6);
  Produit_Matrice_Vecteur(m.get(), x.get(), y.get(), 2, 2);
  EXPECT_EQ(y[1], 3);
  EXPECT_EQ(y[2], 7);

  // The result may replace the input vector.
  Produit_Matrice_Vecteur(m.get(), x.get(), x.get(), 2, 2);
  EXPECT_EQ(x[1], 3);
  EXPECT_EQ(x[2], 7);
  Produit_Vecteur_Matrice(x.get(), m.get(), x.get(), 2, 2);
  EXPECT_EQ(x[1], 3 * 1 + 7 * 3);
  EXPECT_EQ(x[2], 3 * 2 + 7 * 4);

  // Non-square: a 2 x 3 matrix.
  Matrix r{{1, 0, 2}, {0, 3, 1}};
  const korvane::VecteurDouble v3(1, 3);
  v3[1] = 1;
  v3[2] = 2;
  v3[3] = 3;
  const korvane::VecteurDouble out2(1, 2);
  // Both forms take the matrix's rows, then its columns: r·v3 = (1 + 6, 6 + 3) = (7, 9).
  Produit_Matrice_Vecteur(r.get(), v3.get(), out2.get(), 2, 3);
  EXPECT_EQ(out2[1], 7);
  EXPECT_EQ(out2[2], 9);
  const korvane::VecteurDouble out3(1, 3);
  // out2·r = (7·1, 9·3, 7·2 + 9·1) = (7, 27, 23).
  Produit_Vecteur_Matrice(out2.get(), r.get(), out3.get(), 2, 3);
  EXPECT_EQ(out3[1], 7);
  EXPECT_EQ(out3[2], 27);
  EXPECT_EQ(out3[3], 23);
}

TEST(ScalarProduct, EmptyIsZeroAndTheSumKeepsExtendedPrecision) {
  const korvane::VecteurDouble x(1, 3);
  const korvane::VecteurDouble y(1, 3);
  // A length of zero or below sums nothing.
  EXPECT_EQ(Produit_Scalaire(x.get(), y.get(), 0), 0.0L);
  EXPECT_EQ(Produit_Scalaire(x.get(), y.get(), -2), 0.0L);
  x[1] = 1e16;
  x[2] = 1.0;
  x[3] = -1e16;
  y[1] = y[2] = y[3] = 1.0;
  // Where long double is no wider than double, the exact check is skipped.
  if (std::numeric_limits<long double>::digits > std::numeric_limits<double>::digits) {
    EXPECT_EQ(Produit_Scalaire(x.get(), y.get(), 3), 1.0L);  // a double running sum would lose the 1
  }
  x[2] = 2.0;
  // Only the first two terms are summed.
  EXPECT_EQ(Produit_Scalaire(x.get(), y.get(), 2), 1e16L + 2.0L);
}

TEST(ElementwiseOperations, SumDifferenceScalingAndTranspose) {
  Matrix x{{1, 2, 3}, {4, 5, 6}};
  Matrix y{{10, 20, 30}, {40, 50, 60}};
  Matrix z(2, 3);
  Somme_Matrices(x.get(), y.get(), z.get(), 2, 3);
  ExpectMatrixNear(z, {{11, 22, 33}, {44, 55, 66}}, 0.0);
  Difference_Matrices(x.get(), y.get(), z.get(), 2, 3);
  ExpectMatrixNear(z, {{-9, -18, -27}, {-36, -45, -54}}, 0.0);
  Difference_Matrices(y.get(), x.get(), y.get(), 2, 3);  // in place
  ExpectMatrixNear(y, {{9, 18, 27}, {36, 45, 54}}, 0.0);
  Somme_Matrices(x.get(), y.get(), x.get(), 2, 3);  // in place
  ExpectMatrixNear(x, {{10, 20, 30}, {40, 50, 60}}, 0.0);
  Produit_Reel_Matrice(-0.5, x.get(), x.get(), 2, 3);
  ExpectMatrixNear(x, {{-5, -10, -15}, {-20, -25, -30}}, 0.0);

  Matrix one{{7}};
  // Transposition is in place and square only; a 1 by 1 matrix is unchanged.
  Transposee_Matrice(one.get(), 1);
  EXPECT_EQ(one[1][1], 7);
  Matrix s{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
  Transposee_Matrice(s.get(), 3);
  ExpectMatrixNear(s, {{1, 4, 7}, {2, 5, 8}, {3, 6, 9}}, 0.0);
}

TEST(SmallHelpers, AbsoluteValueTablesAndFiles) {
  EXPECT_EQ(Valeur_Absolue(-2.5f), 2.5L);
  // The float 0.1 is widened as it is, not rounded to the long double nearest 0.1.
  EXPECT_EQ(Valeur_Absolue(0.1f), static_cast<long double>(0.1f));

  int t1[256];
  int t2[256];
  for (int i = 0; i < 256; ++i) t1[i] = t2[i] = i * i;
  EXPECT_EQ(Tables_Egales(t1, t2), 1);
  t2[255] = 0;
  // One differing entry, the last, is enough for 0.
  EXPECT_EQ(Tables_Egales(t1, t2), 0);

  korvane_test::ScratchDir dir;
  EXPECT_FALSE(Fichier_Existe("absent.txt"));
  std::ofstream("present.txt") << "x";
  EXPECT_TRUE(Fichier_Existe("present.txt"));
}

// The inverses come from Inverse_SVD, whose rotations carry the single-precision ratio of Hypotenuse: the roots
// are accurate to about 1e-8 relative, not to double precision.
constexpr double kRootTolerance = 1e-7;

// Matrices with a known principal square root.
struct RootCase {
  const char* name;
  Matrix a;
  Matrix root;
};

TEST(MatrixSquareRoot, ConvergesToKnownPrincipalRoots) {
  // The upper triangular root checks out: (2, 0.2; 0, 3) squared is (4, 0.4 + 0.6; 0, 9) = (4, 1;
  // 0, 9).
  const RootCase cases[] = {
      {"diagonal", Matrix{{4, 0}, {0, 9}}, Matrix{{2, 0}, {0, 3}}},
      {"symmetric", Matrix{{5, 4}, {4, 5}}, Matrix{{2, 1}, {1, 2}}},
      {"upper triangular", Matrix{{4, 1}, {0, 9}}, Matrix{{2, 0.2}, {0, 3}}},
      {"one by one", Matrix{{0.25}}, Matrix{{0.5}}},
      {"identity", Matrix{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, Matrix{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
  };
  for (const RootCase& c : cases) {
    SCOPED_TRACE(c.name);
    const int n = c.a.rows();
    Matrix out(n, n);
    // 12 passes of the iteration.
    Racine_Carree_Matrice(c.a.get(), out.get(), n, 12);
    EXPECT_LT(MaxAbsDifference(out, c.root), kRootTolerance);
  }
}

TEST(MatrixSquareRoot, SquaresBackToRandomSymmetricPositiveDefiniteMatrices) {
  std::mt19937 rng(11);
  for (int n = 1; n <= 6; ++n) {
    Matrix b(n, n);
    korvane_test::FillRandom(b, rng);
    Matrix a(n, n);
    for (int i = 1; i <= n; ++i) {
      for (int j = 1; j <= n; ++j) {
        double sum = i == j ? 0.5 : 0.0;
        for (int k = 1; k <= n; ++k) sum += b[i][k] * b[j][k];
        a[i][j] = sum;
      }
    }
    Matrix root(n, n);
    Racine_Carree_Matrice(a.get(), root.get(), n, 30);
    Matrix square(n, n);
    korvane_test::Multiply(root, root, square);
    // The tolerance scales with the largest entry of A.
    EXPECT_LT(MaxAbsDifference(square, a), 10 * kRootTolerance * korvane_test::MaxAbs(a)) << "n = " << n;
    for (int i = 1; i <= n; ++i) {
      // Symmetric, as the principal root of a symmetric matrix is.
      for (int j = 1; j <= n; ++j) EXPECT_NEAR(root[i][j], root[j][i], kRootTolerance);
    }
  }
}

TEST(MatrixSquareRoot, PassCountAndAliasing) {
  Matrix a{{4, 1}, {0, 9}};
  Matrix out(2, 2);
  // Zero passes leave the identity, the starting value.
  Racine_Carree_Matrice(a.get(), out.get(), 2, 0);
  ExpectMatrixNear(out, {{1, 0}, {0, 1}}, 0.0);
  // One pass from the identity gives (A + I) / 2, as the step Y ← (Y + A·Y⁻¹) / 2 would from Y =
  // I.
  Racine_Carree_Matrice(a.get(), out.get(), 2, 1);
  ExpectMatrixNear(out, {{2.5, 0.5}, {0, 5}}, 1e-15);  // (A + I) / 2
  // Input and output may be the same matrix.
  Racine_Carree_Matrice(a.get(), a.get(), 2, 12);
  ExpectMatrixNear(a, {{2, 0.2}, {0, 3}}, kRootTolerance);
}

}  // namespace
