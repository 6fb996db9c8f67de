// Elementary arithmetic on the 1-based double vectors (cells 1..n) and matrices (rows 1..r, columns 1..c) of
// arrays.h. Sums of products start from 0 and run in increasing index order. No routine checks its sizes: the
// caller passes arrays at least as large as the bounds it names. Routines that build their result in a temporary
// accept an output that is also an input.
#pragma once

// Swaps a[i][j] and a[j][i] for 1 <= i < j <= n, in place. n <= 1 changes nothing.
void Transposee_Matrice(double** a, int n);

// Z[i][j] = Y[i][j] + X[i][j] for i in 1..r, j in 1..c; Z may be X or Y.
void Somme_Matrices(double** X, double** Y, double** Z, int r, int c);

// Z[i][j] = X[i][j] - Y[i][j] for i in 1..r, j in 1..c; Z may be X or Y.
void Difference_Matrices(double** X, double** Y, double** Z, int r, int c);

// Z (r x c) = A (r x k) . B (k x c), formed in a temporary matrix and then copied, so Z may be A or B (when the
// shapes allow it).
void Produit_Matrices(double** A, double** B, double** Z, int r, int k, int c);

// Returns sum over i = 1..n of x[i] * y[i] (each product a double), accumulated in long double; 0 when n <= 0.
long double Produit_Scalaire(const double* x, const double* y, int n);

// y[j] = sum over i = 1..r of x[i] * M[i][j], for j = 1..c (row vector times matrix); y may be x.
void Produit_Vecteur_Matrice(const double* x, double** M, double* y, int r, int c);

// y[i] = sum over j = 1..c of M[i][j] * x[j], for i = 1..r; y may be x.
void Produit_Matrice_Vecteur(double** M, const double* x, double* y, int r, int c);

// Z = s . A over rows 1..r and columns 1..c; Z may be A.
void Produit_Reel_Matrice(double s, double** A, double** Z, int r, int c);

// Returns |f| widened to long double.
long double Valeur_Absolue(float f);

// Returns 1 when the two tables of 256 ints are equal entry by entry, else 0.
int Tables_Egales(const int* t1, const int* t2);

// Returns true when the file `path` can be opened for reading (text mode "r"); the file is closed again.
bool Fichier_Existe(const char* path);

// Principal square root of the n x n matrix A by the Newton iteration X <- (X + A . X^-1) / 2 started from the
// identity, run in its coupled Denman-Beavers form (Y <- (Y + Z^-1) / 2, Z <- (Z + Y^-1) / 2 from Y = A, Z = I),
// which gives the same iterates in exact arithmetic and, unlike the plain form, does not amplify rounding
// errors. `out` receives the iterate after `passes` steps (the identity when passes <= 0; the first step gives
// (A + I) / 2). Each step costs two inverses, taken from Inverse_SVD (transposed back, so non-symmetric A are
// handled). The iterates converge quadratically to the principal square root when A has no eigenvalue on the
// closed negative real axis (for instance a symmetric positive definite A); about 6 to 10 passes suffice for
// well-conditioned A. The accuracy is that of Inverse_SVD, about 1e-8 relative (its rotations use the
// single-precision ratio of Hypotenuse). A singular iterate is replaced by its pseudo-inverse, so the result is then
// not a square root; the routine never fails except through allocation. `out` may be A.
void Racine_Carree_Matrice(double** A, double** out, int n, int passes);
