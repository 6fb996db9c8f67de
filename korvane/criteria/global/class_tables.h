// Class tables of the global evaluation, and the standardisation of attribute vectors.
//
// Class statistics table: doubles, rows 0..5 and columns 0..256 (Alloc_Matrice_Double(0, 5, 0, 256)); column k
// is class k. Row 0: the class's grey level before renumbering (-1 for absent classes); row 1: its pixel count;
// rows 2 and 3: mean and population variance of the original image over it (Statistiques_Classes); row 4: the
// intra-class term (class analysis); row 5: the inter-class disparity (global criterion).
// Class pixel lists: row k holds, in columns 0..n_k - 1 (n_k = row 1), the index y W + x of every pixel of class
// k, x outer and y inner. Level table: the distinct grey levels of the label image in increasing order.
#pragma once

#include <korvane/image/image_gris.h>

// Fills rows 0..K-1 of the class pixel lists (row k needs at least as many columns as class k has pixels).
// Pixels whose class is K or more are not listed.
void Listes_Pixels_Classes(const ImageGris& classImage, int** lists, int K);

// Standardises in place the N points of dim components: each component minus its mean, divided by its sample
// standard deviation (divisor N - 1). A component with no spread (the same value in every point, or a zero
// variance, which includes N = 1) carries no information and becomes 0 in every point.
void Standardiser_Vecteurs(double** points, int dim, int N);

// The same, leaving the mean (meanOut[0..dim-1]) and the sample covariance (covarianceOut[0..dim-1][0..dim-1])
// in the caller's arrays.
void Standardiser_Vecteurs_Tampons(double** points, int dim, int N, double* meanOut, double** covarianceOut);
