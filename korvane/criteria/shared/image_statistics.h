// Grey-level statistics of images and label images: per-class mean and variance, moments over a square block
// or over the whole image, and two integer predicates.
#pragma once

class ImageGris;

// `stats` is a double matrix with rows 0..3 and columns 0..n-1 (Alloc_Matrice_Double(0, 3, 0, n - 1)); row 1
// holds the pixel count of each class on entry. Writes the mean grey level of class k into stats[2][k] and its
// population variance into stats[3][k], for k = 0..n-1; the class of pixel (x, y) of `grey` is the byte of
// `labels` at (x, y). A class whose count is 0 divides by 0 (IEEE NaN or infinity, no message). Pixels whose
// label is n or more have no column: they are left out rather than written outside the matrix.
void Statistiques_Classes(double** stats, int n, const ImageGris& labels, const ImageGris& grey);

namespace korvane {

// The same from the pixel lists of classes 0..n-1 (list k: stats[1][k] pixels, each y * width + x): the sums
// are of whole numbers, exact in any order, so the values are those of Statistiques_Classes.
void ClassMeansAndVariances(double** stats, int n, const int* const* pixelLists, int width, const ImageGris& grey);

}  // namespace korvane

// Block statistics over the n x n block whose top-left pixel is at row a, column b. The block must fit the
// bounds: a + n <= d (row bound) and b + n <= c (column bound), with a, b >= 0 and n >= 1; otherwise the
// process ends with status 1 and no message. Pixels are read as signed bytes (grey levels 128..255 count as
// -128..-1).
double Moyenne_Fenetre(const ImageGris& image, int a, int b, int n, int c, int d);
// Population standard deviation sqrt(sum(v^2) / n^2 - (sum(v) / n^2)^2), each v^2 formed as an integer (a
// uniform block gives exactly 0); a difference that rounding leaves below zero counts as 0.
double Ecart_Type_Fenetre(const ImageGris& image, int a, int b, int n, int c, int d);
// Third and fourth central moments of the block, sum((v - m)^k) / n^2 with m the block mean, multiplied by
// 10^12 (the scale the texture features expect from these two).
double Moment3_Fenetre(const ImageGris& image, int a, int b, int n, int c, int d);
double Moment4_Fenetre(const ImageGris& image, int a, int b, int n, int c, int d);

// Whole-image statistics, pixels read as unsigned grey levels 0..255, N = width x height, sums taken x outer,
// y inner. An image without pixels gives NaN (0 / 0).
double Moyenne_Image(const ImageGris& image);
// sqrt(sum(g^2) / N - (sum(g) / N)^2); a difference that rounding leaves below zero counts as 0.
double Ecart_Type_Image(const ImageGris& image);
double Variance_Image(const ImageGris& image);  // sum((g - m)^2) / N
double Moment3_Image(const ImageGris& image);   // sum((g - m)^3) / N
double Moment4_Image(const ImageGris& image);   // sum((g - m)^4) / N

// 1 when u > 0 and v = 0, or u = v > 1, or v > 0 and u = 0, or -u = v > 1; else 0.
int Test_Deplacement(int u, int v);
// With r = k mod c and q = (k - r) / c (truncating): 1 when 0 <= q < b*c and 0 <= r < b*c; else 0. A c of 0
// gives 0 (no division by zero); the products are formed without overflow.
int Test_Indice(int k, int b, int c);
