/*
 * Tests Neville interpolation, which returns a value and an error estimate from points at indices
 * 1..n, and Coefficients_Polynome, which takes points at indices 0..n and writes n + 1
 * coefficients. Both are compared with polynomials evaluated by Horner's rule.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include <korvane/numeric/interpolation.h>

namespace {

// Evaluates sum of coefficients[j] . x^j.
double Polynomial(const std::vector<double>& coefficients, double x) {
  double value = 0.0;
  // Horner's rule from the highest coefficient down; coefficients[0] is the constant term.
  for (auto it = coefficients.rbegin(); it != coefficients.rend(); ++it) value = value * x + *it;
  return value;
}

TEST(Neville, ParabolaThroughThreePoints) {
  const double xa[] = {0, 1, 2, 3};
  const double ya[] = {0, 1, 4, 9};
  double y = 0.0;
  double dy = 0.0;
  // The points are read from index 1, as the n = 1 call below returns ya[1] = 1; here (1,1), (2,4)
  // and (3,9) lie on y = x^2, so x = 4 gives 16.
  Interpolation_Polynomiale(xa, ya, 3, 4.0, y, dy);
  EXPECT_DOUBLE_EQ(y, 16.0);
  Interpolation_Polynomiale(xa, ya, 3, 2.0, y, dy);  // at a tabulated point
  EXPECT_EQ(y, 4.0);
  EXPECT_EQ(dy, 0.0);
  Interpolation_Polynomiale(xa, ya, 1, 7.0, y, dy);  // one point: a constant
  EXPECT_EQ(y, 1.0);
  EXPECT_EQ(dy, 0.0);
  // With no points both outputs are 0.
  Interpolation_Polynomiale(xa, ya, 0, 7.0, y, dy);
  EXPECT_EQ(y, 0.0);
  EXPECT_EQ(dy, 0.0);
}

TEST(Neville, ReproducesRandomPolynomialsOfTheRightDegree) {
  std::mt19937 rng(17);
  std::uniform_real_distribution<double> dist(-2.0, 2.0);
  for (int n = 1; n <= 8; ++n) {
    // n coefficients give degree n - 1, which n points fix exactly, so the interpolant must match
    // even when extrapolating.
    std::vector<double> coefficients(n);
    for (double& c : coefficients) c = dist(rng);
    std::vector<double> xa(n + 1);
    std::vector<double> ya(n + 1);
    for (int i = 1; i <= n; ++i) {
      // Odd i shift by -0.3, giving 0.7, 2, 2.7, 4, 4.7 and so on.
      xa[i] = i - 0.3 * (i % 2);  // distinct, unevenly spaced
      ya[i] = Polynomial(coefficients, xa[i]);
    }
    for (double x : {-1.5, 0.0, 0.35, 2.5, n + 1.0}) {
      double y = 0.0;
      double dy = 0.0;
      Interpolation_Polynomiale(xa.data(), ya.data(), n, x, y, dy);
      EXPECT_NEAR(y, Polynomial(coefficients, x), 1e-7 * std::max(1.0, std::fabs(y))) << "n = " << n << ", x = " << x;
    }
  }
}

TEST(Neville, ErrorEstimateShrinksForSmoothFunctions) {
  std::vector<double> xa(8);
  std::vector<double> ya(8);
  for (int i = 1; i <= 7; ++i) {
    xa[i] = 0.1 * i;
    ya[i] = std::exp(xa[i]);
  }
  double y = 0.0;
  double dy = 0.0;
  Interpolation_Polynomiale(xa.data(), ya.data(), 7, 0.33, y, dy);
  EXPECT_NEAR(y, std::exp(0.33), 1e-9);
  // Seven points 0.1 apart on exp: the last correction, returned as dy, is below 1e-8.
  EXPECT_LT(std::fabs(dy), 1e-8);
}

TEST(PolynomialCoefficients, RecoversTheCoefficients) {
  const double xa[] = {0, 1, 2};
  const double ya[] = {1, 2, 5};
  double cof[3] = {};
  // The points lie on 1 + x^2.
  Coefficients_Polynome(xa, ya, 2, cof);
  EXPECT_NEAR(cof[0], 1.0, 1e-12);
  EXPECT_NEAR(cof[1], 0.0, 1e-12);
  EXPECT_NEAR(cof[2], 1.0, 1e-12);
  EXPECT_EQ(ya[2], 5.0);  // the points are not changed

  std::mt19937 rng(3);
  std::uniform_real_distribution<double> dist(-3.0, 3.0);
  for (int n = 0; n <= 6; ++n) {
    std::vector<double> coefficients(n + 1);
    for (double& c : coefficients) c = dist(rng);
    std::vector<double> x(n + 1);
    std::vector<double> y(n + 1);
    for (int i = 0; i <= n; ++i) {
      // x = 1.5, 1, 0.5, 0, -0.5 and so on; 0 is reached from n = 3.
      x[i] = 1.5 - 0.5 * i;  // includes 0 and points on both sides
      y[i] = Polynomial(coefficients, x[i]);
    }
    std::vector<double> found(n + 1);
    Coefficients_Polynome(x.data(), y.data(), n, found.data());
    for (int j = 0; j <= n; ++j) EXPECT_NEAR(found[j], coefficients[j], 1e-8) << "n = " << n << ", j = " << j;
  }
}

}  // namespace
