// Local texture features of a square window: grey-level run lengths and their five attributes, a
// co-occurrence matrix over the eight neighbours of every window pixel, and the radial profile of the window's
// normalised autocorrelation. The image-series segmentation describes each pixel with them.
//
// Level map: an int array, pixel (x, y) at index y x stride + x, holding the number of the pixel's grey level in
// a list of the image's distinct levels. Windows are given by their top row r0, left column c0 and side n and
// must lie inside the map. Matrices are index-bounded arrays made by Alloc_Matrice_Double.
#pragma once

class ImageGris;

// Run-length attributes of a window of the level map. Zero-fills rows 1..R, columns 1..n of `runs`, counts the
// runs of every window line in `direction` (0: rows left to right; 90: columns from the bottom row up; 45:
// diagonals up and to the right, started from the left column then the bottom row; 135: diagonals up and to the
// left, started from the right column then the bottom row), a run of level v and length j adding 1 to
// runs[v + 1][j], then fills out[1..5] with Attributs_Plages(runs, R, n x n, out, n).
// Bad input: a direction other than 0, 45, 90, 135 ends the process (Erreur_Fatale); every level of the window
// must be below R.
void Plages_Fenetre(const int* levelMap, int stride, int r0, int c0, int n, int direction, int R, double** runs,
                    double* out);

// Run-length attributes of a whole image, levels being the grey levels 0..NiveauMax(). Zero-fills rows
// 1..NiveauMax() + 1, columns 1..M, counts the runs (direction 0: along every column from the top; 90: along
// every row from the left; 45: diagonals x + y constant from their top-right end down and to the left; 135:
// diagonals from their lower-right end up and to the left), then fills out[1..5] with
// Attributs_Plages(runs, NiveauMax() + 1, W x H, out, M).
// Every line covers at most M pixels (as the straight directions do), so that no run exceeds the M columns of
// the matrix. Bad input: a direction other than 0, 45, 90, 135 or M < 1 ends the process (Erreur_Fatale).
void Plages_Image(const ImageGris& image, int M, int direction, double** runs, double* out);

// The five run-length attributes of runs[1..R][1..M], with T the number of runs: out[1] short-run emphasis
// (sum p / j^2) / T, out[2] long-run emphasis (sum j^2 p) / T, out[3] grey-level non-uniformity (sum of squared
// row sums) / T, out[4] run-length non-uniformity (sum of squared column sums) / T, out[5] run percentage T / P.
// With no run at all (T = 0) out[1..4] are 0; with P <= 0, out[5] is 0.
void Attributs_Plages(double** runs, int R, int P, double* out, int M);

// Co-occurrence matrix over the eight neighbours of every window pixel: entry (i, j), i, j in 0..L-1, counts
// the pairs (pixel of level i, neighbour of level j) inside the window; the off-diagonal entries are then
// halved (the diagonal keeps its full count) and every entry is divided by the number of pairs.
// Bad input: a window of side below 2 has no pair and ends the process (Erreur_Fatale); every level of the
// window must be below L.
void Matrice_Cooc_Voisinage(const int* levelMap, int stride, int r0, int c0, int n, double** matrix, int L);

// Radial autocorrelation profile of the d x d window of `image` at (r0, c0), pixels read as signed 8-bit
// values (0 outside the image): the window's integer mean (truncated) is subtracted, the deviation block goes
// through Autocorrelation and Profil_Radial, and profile[d + 1] = 6 / profile[1], or 3 when profile[1] is 0.
// `profile` has entries 0..d+1. Bad input: d < 1 ends the process (Erreur_Fatale).
void Autocorrelation_Fenetre(const ImageGris& image, int r0, int c0, int d, double* profile);

// Normalised autocorrelation of the deviation block B (rows and columns 0..d-1, integral values) into A (rows
// and columns 1..2d+1, entry (d+1+dy, d+1+dx) for the shift (dy, dx)): each shift's sum of products over the
// overlapping cells is divided by their number, then everything by E = (sum of B^2) / (d x d) (integer
// division) unless E is 0. Shifts of size d are 0.
void Autocorrelation(double** B, int d, double** A);

// Radial profile of the autocorrelation A (as made by Autocorrelation): profile[0] = 1 and, for rho = 1..d, the
// sum over the right half of the square of side 2 rho + 1 of the cells at distance rho (rounded), or of an
// inverse-distance weighted value of four cells for the cells within distance 1 of the circle, divided by
// 2 pi rho with 2 pi taken as 6.2831854.
void Profil_Radial(double* profile, double** A, int d);

// profile[i] = 6 / profile[1], or 3 when profile[1] is 0.
void Rapport_Profil(double* profile, int i);
