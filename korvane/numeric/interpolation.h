// Polynomial interpolation (Neville) and the coefficients of the interpolating polynomial.
#pragma once

// Evaluates at x the polynomial of degree n - 1 through the points (xa[i], ya[i]), i = 1..n, by Neville's
// algorithm started from the tabulated point nearest to x (the first one on equal distances). y receives the
// value, dy the last correction added (an error estimate). Equal abscissas divide by zero (the result is then
// infinite or not a number); there is no check. n <= 0 gives y = dy = 0.
void Interpolation_Polynomiale(const double* xa, const double* ya, int n, double x, double& y, double& dy);

// cof[j] (0..n) receives the coefficient of x^j of the polynomial through the n + 1 points (xa[i], ya[i]),
// i = 0..n: each coefficient is the value at 0 of the polynomial through the remaining points, after which the
// point of smallest |x| is removed and the others' values reduced to (y - cof[j]) / x. xa and ya are not changed.
void Coefficients_Polynome(const double* xa, const double* ya, int n, double* cof);
