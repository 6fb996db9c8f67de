#include <gtest/gtest.h>

#include <cmath>

#include "support/exit_guard.h"
#include <korvane/numeric/minimisation.h>
#include <korvane/numeric/owned_arrays.h>

namespace {

using korvane::VecteurDouble;

double ShiftedSquare2(double x) { return (x - 2.0) * (x - 2.0); }
double ShiftedSquare10(double x) { return (x - 10.0) * (x - 10.0); }
double ShiftedSquareMinus5(double x) { return (x + 5.0) * (x + 5.0); }
double Quartic(double x) { return std::pow(x - 0.7, 4) + 1.0; }
double Cosine(double x) { return std::cos(x); }

struct Bracket {
  double ax, bx, cx, fa, fb, fc;
};

Bracket BracketFrom(double ax, double bx, double (*f)(double)) {
  Bracket b{ax, bx, 0.0, 0.0, 0.0, 0.0};
  Encadrement_Minimum(b.ax, b.bx, b.cx, b.fa, b.fb, b.fc, f);
  return b;
}

void ExpectValidBracket(const Bracket& b, double (*f)(double), double minimum) {
  EXPECT_LT(std::min(b.ax, b.cx), minimum);
  EXPECT_GT(std::max(b.ax, b.cx), minimum);
  EXPECT_TRUE((b.ax < b.bx && b.bx < b.cx) || (b.cx < b.bx && b.bx < b.ax));
  EXPECT_LE(b.fb, b.fa);
  EXPECT_LE(b.fb, b.fc);
  EXPECT_EQ(b.fa, f(b.ax));
  EXPECT_EQ(b.fb, f(b.bx));
  EXPECT_EQ(b.fc, f(b.cx));
}

TEST(Bracketing, EnclosesTheMinimumInEitherDirection) {
  ExpectValidBracket(BracketFrom(0.0, 1.0, ShiftedSquare10), ShiftedSquare10, 10.0);
  ExpectValidBracket(BracketFrom(0.0, 1.0, ShiftedSquare2), ShiftedSquare2, 2.0);
  // Uphill from ax to bx: the points are exchanged and the search goes the other way.
  const Bracket left = BracketFrom(0.0, 1.0, ShiftedSquareMinus5);
  ExpectValidBracket(left, ShiftedSquareMinus5, -5.0);
  EXPECT_LT(left.cx, left.ax);  // found by walking down from 0 towards negative x
  ExpectValidBracket(BracketFrom(0.0, 0.1, Quartic), Quartic, 0.7);
  ExpectValidBracket(BracketFrom(0.0, 0.5, Cosine), Cosine, M_PI);
}

double Downhill(double x) { return -x; }

TEST(Bracketing, EndsForAFunctionWithoutMinimum) {
  const Bracket b = BracketFrom(0.0, 1.0, Downhill);
  EXPECT_TRUE(std::isinf(b.cx));
  EXPECT_FALSE(b.fb > b.fc);
}

TEST(Brent, FindsMinimaToTheRequestedTolerance) {
  double xmin = 0.0;
  const double value = Minimisation_Brent(0.0, 1.0, 5.0, ShiftedSquare2, 1e-6, xmin);
  EXPECT_NEAR(xmin, 2.0, 1e-5);
  EXPECT_NEAR(value, 0.0, 1e-10);
  EXPECT_EQ(value, ShiftedSquare2(xmin));

  // The bracket may be given in decreasing order.
  EXPECT_NEAR(Minimisation_Brent(5.0, 3.0, 1.0, ShiftedSquare2, 1e-8, xmin), 0.0, 1e-12);
  EXPECT_NEAR(xmin, 2.0, 1e-6);

  Minimisation_Brent(2.0, 3.0, 4.0, Cosine, 1e-8, xmin);
  EXPECT_NEAR(xmin, M_PI, 1e-6);

  // A flat-bottomed minimum is found less precisely in x but still in value.
  const double quartic = Minimisation_Brent(0.0, 0.5, 2.0, Quartic, 1e-6, xmin);
  EXPECT_NEAR(quartic, 1.0, 1e-10);
  EXPECT_NEAR(xmin, 0.7, 1e-2);
}

double Bowl(double* p) { return (p[1] - 1.0) * (p[1] - 1.0) + (p[2] - 1.0) * (p[2] - 1.0); }

TEST(LineMinimisation, MovesToTheMinimumAlongTheDirection) {
  VecteurDouble p(1, 2);
  VecteurDouble xi(1, 2);
  xi[1] = 1.0;
  xi[2] = 1.0;
  double fret = -1.0;
  Minimisation_Ligne(p.get(), xi.get(), 2, fret, Bowl);
  EXPECT_NEAR(p[1], 1.0, 1e-6);
  EXPECT_NEAR(p[2], 1.0, 1e-6);
  EXPECT_NEAR(xi[1], 1.0, 1e-6);
  EXPECT_NEAR(xi[2], 1.0, 1e-6);
  EXPECT_NEAR(fret, 0.0, 1e-10);

  // A direction that misses the minimum stops at the line's closest point: (0, 2) + t (1, 0) -> (1, 2).
  p[1] = 0.0;
  p[2] = 2.0;
  xi[1] = 3.0;
  xi[2] = 0.0;
  Minimisation_Ligne(p.get(), xi.get(), 2, fret, Bowl);
  EXPECT_NEAR(p[1], 1.0, 1e-6);
  EXPECT_EQ(p[2], 2.0);
  EXPECT_NEAR(xi[1], 1.0, 1e-6);
  EXPECT_NEAR(fret, 1.0, 1e-10);
}

TEST(LineMinimisationDeathTest, LineFunctionOutsideALineMinimisationIsFatal) {
  EXPECT_FATAL(Fonction_Ligne(0.5), "Fonction_Ligne called outside Minimisation_Ligne");
}

// A positive definite quadratic of four variables, 1/2 x^T A x - b^T x, minimum at A^-1 b = (1, -2, 3, 0.5).
const double kA[5][5] = {{0}, {0, 4, 1, 0, 0}, {0, 1, 3, 1, 0}, {0, 0, 1, 5, 2}, {0, 0, 0, 2, 6}};
const double kMinimum[5] = {0, 1, -2, 3, 0.5};

double Quadratic(double* x) {
  double value = 0.0;
  for (int i = 1; i <= 4; ++i) {
    for (int j = 1; j <= 4; ++j) value += 0.5 * (x[i] - kMinimum[i]) * kA[i][j] * (x[j] - kMinimum[j]);
  }
  return value;
}

void QuadraticGradient(double* x, double* g) {
  for (int i = 1; i <= 4; ++i) {
    g[i] = 0.0;
    for (int j = 1; j <= 4; ++j) g[i] += kA[i][j] * (x[j] - kMinimum[j]);
  }
}

// A gradient that disagrees with the function: the directions never run out and the value never settles
// below a negative tolerance, so the iteration limit is reached.
void ConstantGradient(double* /*x*/, double* g) {
  for (int i = 1; i <= 4; ++i) g[i] = 1.0;
}

TEST(ConjugateGradients, ReachesTheMinimumOfAQuadratic) {
  VecteurDouble p(1, 4);
  int iter = 0;
  double fret = 0.0;
  Gradient_Conjugue(p.get(), 4, 1e-12, iter, fret, Quadratic, QuadraticGradient);
  for (int i = 1; i <= 4; ++i) EXPECT_NEAR(p[i], kMinimum[i], 1e-4);
  EXPECT_NEAR(fret, 0.0, 1e-8);
  EXPECT_GE(iter, 1);
  EXPECT_LT(iter, 50);
}

TEST(ConjugateGradients, StartingAtTheMinimumStopsAtOnce) {
  VecteurDouble p(1, 4);
  for (int i = 1; i <= 4; ++i) p[i] = kMinimum[i];
  int iter = 0;
  double fret = -1.0;
  Gradient_Conjugue(p.get(), 4, 1e-8, iter, fret, Quadratic, QuadraticGradient);
  EXPECT_EQ(iter, 1);
  EXPECT_EQ(fret, 0.0);
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(p[i], kMinimum[i]);
}

TEST(ConjugateGradients, StopsSilentlyAtTheIterationLimitAndReleasesItsVectors) {
  VecteurDouble p(1, 4);
  int iter = 0;
  double fret = 0.0;
  Gradient_Conjugue(p.get(), 4, -1.0, iter, fret, Quadratic, ConstantGradient);
  EXPECT_EQ(iter, 200);
  EXPECT_TRUE(std::isfinite(fret));
}

}  // namespace
