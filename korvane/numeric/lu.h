// LU decomposition with implicit partial pivoting (Crout) and the matching solver. Arrays are 1-based.
#pragma once

// Replaces the n x n matrix a by the LU factors of a row permutation of it: the multipliers of L (unit diagonal,
// not stored) below the diagonal, U on and above it. indx[j] (1..n) receives the row exchanged with row j at step
// j; d receives +1 or -1, the parity of the exchanges, so det a = d . prod a[j][j]. Pivots are chosen by the
// largest |a[i][j]| scaled by the reciprocal of the row's largest entry, a later row winning ties. A row of
// zeros ends the process through Erreur_Fatale("Singular matrix in routine ludcmp"); a zero pivot of a
// numerically singular matrix is replaced by 1e-5 (a fixed constant of the method) and the factorisation goes on.
void ludcmp(double** a, int n, int* indx, double& d);

// Solves A . x = b with a and indx as left by ludcmp (not changed); b (1..n) is replaced by x. Forward
// substitution skips the leading zero entries of the permuted right-hand side.
void Resolution_LU(double** a, int n, const int* indx, double* b);
