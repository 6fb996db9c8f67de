// Principal component analysis of a table of observations (rows 1..n) by variables (columns 1..m), and the
// symmetric eigen-decomposition it rests on (Householder tridiagonalisation, then QL with implicit shifts).
// Arrays are 1-based doubles.
#pragma once

// Forms the m x m correlation ('R' or 'r'), covariance ('V' or 'v') or cross-product ('S' or 's') matrix of the
// variables, finds its eigenvalues and eigenvectors, keeps the K components of the largest indices m, m-1, ...
// (in the order the QL step leaves the eigenvalues, not sorted) until their share of sum |eigenvalue| reaches
// `threshold`, and overwrites columns 1..K of every row with its scores on them: data[i][c] = sum over k of
// row_i[k] . z[k][m + 1 - c]. Columns K+1..m keep the values the matrix step left (standardised for R, centred for
// V, unchanged for S). Returns K: 0 when threshold <= 0, m when the threshold exceeds 1. When every eigenvalue is
// 0 (constant columns under V, all-zero data, or a method letter other than R, V or S, which leaves the matrix at
// zero) there is no variation to keep and K = 0. Ends the process through Erreur_Fatale when the QL step does
// not converge (values that are not numbers).
int Analyse_Composantes_Principales(double** data, int n, int m, char method, double threshold);

// Standardises data in place, cell (i, j) becoming (data[i][j] - mean_j) / (sqrt(n) . sigma_j), with sigma_j the
// population standard deviation (taken as 1 when <= 0.005, a fixed constant of the method, so that a constant
// column stays finite), and fills the m x m matrix out with the correlations: 1 on the diagonal, the sums of
// products of the standardised columns elsewhere.
void Matrice_Correlation(double** data, int n, int m, double** out);

// Centres every column of data in place and fills out with the sums of products of the centred columns (not
// divided by n).
void Matrice_Covariance_Colonnes(double** data, int n, int m, double** out);

// Fills out with the sums of products of the columns of data; data are not changed.
void Matrice_Produits_Croises(double** data, int n, int m, double** out);

// Householder reduction of the symmetric m x m matrix a (both triangles read) to tridiagonal form: d[1..m]
// receives the diagonal, e[1..m] the sub-diagonal (e[i] couples i - 1 and i; e[1] = 0), and a is replaced by the
// orthogonal matrix Q of the accumulated transformations (a = Q . T . Q^T).
void Reduction_Tridiagonale(double** a, int m, double* d, double* e);

// Eigenvalues and eigenvectors of the symmetric tridiagonal matrix (d, e) as left by Reduction_Tridiagonale, by
// QL iterations with implicit shifts. On return d holds the eigenvalues (not sorted), e is destroyed and z,
// passed in as the matrix Q of Reduction_Tridiagonale (or the identity), holds in column k the normalised
// eigenvector of d[k]. An eigenvalue still unresolved after 30 sweeps (which happens only with values that are
// not numbers or infinite) ends the process through
// Erreur_Fatale("no convergence in 30 Valeurs_Propres_Tridiagonale iterations").
void Valeurs_Propres_Tridiagonale(double* d, double* e, int m, double** z);
