// Singular value decomposition (Golub-Reinsch) and the small operations built on it. Arrays are 1-based, as
// allocated by Alloc_Matrice_Double / Alloc_Vecteur_Double.
#pragma once

// Factors the m x n matrix a (rows 1..m, columns 1..n, any m and n >= 1) as A = U . diag(w) . V^T, in place:
// on return a holds U (orthonormal columns where w is non-zero), w[1..n] the singular values (all >= 0, in the
// order the diagonalisation leaves them, not sorted) and v (1..n x 1..n) holds V itself, not its transpose.
// Householder bidiagonalisation, then implicit-shift QR sweeps; negligibility is judged against the running
// norm of the bidiagonal form (kept in single precision), with no other tolerance. A singular value that needs a
// 30th sweep ends the process through Erreur_Fatale("no convergence in 30 svdcmp iterations").
void svdcmp(double** a, int m, int n, double* w, double** v);

// Returns sqrt(a^2 + b^2) without overflow: p . sqrt(1 + r^2) with p = max(|a|, |b|) and the ratio
// r = min / max rounded to single precision (so the result carries a relative error up to about 1e-8); p when
// r is 0, 0 when both are 0.
double Hypotenuse(double a, double b);

// Returns the product w[1] . ... . w[n] of the singular values of the n x n matrix a (= |det a|); a is not
// changed. `out` holds the running product after each factor and ends equal to the result.
double Produit_Singulier(double** a, int n, double& out);

// Returns -(w[1] . ... . w[n]) for the n x n matrix a (a is not changed).
double Produit_Singulier_Oppose(double** a, int n);

// Writes U . D . V^T into the n x n matrix out, where a = U . diag(w) . V^T and d[i] = 1 / w[i] (0 when w[i] is
// exactly 0); a is not changed. For a symmetric a this is its inverse (its pseudo-inverse when singular); for any
// other a it is the inverse of a's transpose. Singularity is not signalled.
void Inverse_SVD(double** a, double** out, int n);
