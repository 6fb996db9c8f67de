// Minimisation along a line and of functions of n variables. Vectors are 1-based doubles (1..n).
#pragma once

// Brackets a minimum of f: from the abscissas ax and bx, moves downhill by golden-ratio steps (ratio 1.618034)
// with parabolic extrapolation (reaching at most bx + 100 . (cx - bx); the parabola's denominator |q - r| is
// rounded to single precision and kept at least 1e-20 in magnitude), until bx lies between ax and cx with
// f(bx) <= f(ax) and f(bx) < f(cx). fa, fb and fc receive f at ax, bx and cx. The two starting points are
// exchanged first when f(bx) > f(ax). The search stops as soon as f(cx) is no longer below f(bx), so a function
// that keeps decreasing (or returns values that are not numbers) ends it without a true bracket: at the latest
// when the abscissas overflow to infinity (about 800 evaluations for f(x) = -x).
void Encadrement_Minimum(double& ax, double& bx, double& cx, double& fa, double& fb, double& fc, double (*f)(double));

// Brent's method (golden-section steps, fraction 0.381966, with parabolic interpolation) on the bracket
// ax, bx, cx (bx between the others, f(bx) below both). Stops when |x - m| <= 2 . tol1 - (b - a) / 2, with m the
// middle of the current interval [a, b] and tol1 = tol . |x| + 1e-10, or silently after 200 iterations. Returns
// the smallest value found and puts its abscissa in xmin.
double Minimisation_Brent(double ax, double bx, double cx, double (*f)(double), double tol, double& xmin);

// The function of the running line minimisation at p + x . xi (p, xi and the function as stored by
// Minimisation_Ligne). Called outside a line minimisation, it ends the process through
// Erreur_Fatale("Fonction_Ligne called outside Minimisation_Ligne").
double Fonction_Ligne(double x);

// Minimises f along the direction xi from p (both 1..n): brackets from the abscissas 0 and 1, refines with
// Minimisation_Brent at tolerance 2e-4, then replaces xi by the displacement xmin . xi and moves p by it. fret
// receives the minimum value. Keeps the line in process-wide state while it runs: only one line minimisation at
// a time.
void Minimisation_Ligne(double* p, double* xi, int n, double& fret, double (*f)(double*));

// Polak-Ribiere conjugate gradients from p (1..n), with line minimisations by Minimisation_Ligne. Stops when
// 2 |fret - fp| <= ftol . (|fret| + |fp| + 1e-10) between two iterations, when the gradient vanishes, or
// silently after 200 iterations. p ends at the minimum found, iter at the iteration reached, fret at its value.
// gradient(x, g) fills g[1..n] with the gradient of f at x. Work vectors are released on every path.
void Gradient_Conjugue(double* p, int n, double ftol, int& iter, double& fret, double (*f)(double*),
                       void (*gradient)(double*, double*));
