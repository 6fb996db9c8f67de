// Scalar attributes of a normalised grey-level co-occurrence matrix.
//
// A matrix is N x N doubles P[i][j] (rows 0..N-1 of row pointers, columns 0..N-1), row i the level index of the
// first pixel of a pair, column j that of the second. Only the top-left N x N block is read; the entries are
// neither required to sum to 1 nor rescaled. Logarithms are base 10 of (x + 0.00001), so an entry of 0 adds
// nothing to an entropy. Sums run over the matrix in row-major order and in double precision.
//
// Undefined quotients get a fixed value instead of NaN: a correlation whose divisor (the squared spread, or the
// product of spreads) is exactly 0 is 0, the first information measure with a zero divisor is 0, and N < 1 is
// read as an empty matrix. Only a zero divisor is replaced: a single level whose entries do not sum to 1 has a
// spread, and its correlation is the formula's value. Every operation is reentrant (no shared table).
#pragma once

#include <vector>

namespace korvane {

// One entry P(i, j) = v of a co-occurrence matrix, row i and column j the level indices of the pair.
struct CoocEntry {
  int i;
  int j;
  double v;
};

// Number of entries of an attribute vector (their order: AttributCooc below).
constexpr int kCooccurrenceAttributeCount = 14;

}  // namespace korvane

// Number of entries of an attribute vector (the original's name), and their fixed order.
constexpr int kNombreAttributsCooc = korvane::kCooccurrenceAttributeCount;
enum AttributCooc {
  kEnergie = 0,
  kContraste = 1,
  kCorrelation = 2,
  kVariance = 3,
  kMomentDifferenceInverse = 4,
  kMoyenneSomme = 5,
  kVarianceSomme = 6,
  kEntropieSomme = 7,
  kEntropie = 8,
  kVarianceDifference = 9,
  kEntropieDifference = 10,
  kInfoCorrelation1 = 11,
  kInfoCorrelation2 = 12,
  kDiagonale = 13,
};

// Angular second moment: sum of P(i, j)^2.
double Energie_Cooc(const double* const* P, int N);
// Sum over n = 0..N-1 of n^2 times the mass on |i - j| = n.
double Contraste_Cooc(const double* const* P, int N);
// (sum i j P - mu^2) / sigma^2 with levels from 0 and the row marginal for both marginals; 0 when sigma is 0.
double Correlation_Cooc(const double* const* P, int N);
// Sum of (i - mu)^2 P(i, j), mu = sum of i P(i, j).
double Variance_Cooc(const double* const* P, int N);
// Sum of P(i, j) / (1 + (i - j)^2).
double Moment_Difference_Inverse_Cooc(const double* const* P, int N);
// Sum over k = 2..2N of k s(k), s the sum distribution (levels counted from 1).
double Moyenne_Somme_Cooc(const double* const* P, int N);
// Sum over k = 2..2N of (k - c)^2 s(k).
double Variance_Somme_Cooc(const double* const* P, int N, double c);
// -sum of s(k) log10(s(k) + 0.00001).
double Entropie_Somme_Cooc(const double* const* P, int N);
// -sum of P(i, j) log10(P(i, j) + 0.00001).
double Entropie_Cooc(const double* const* P, int N);
// (N^2 S2 - S1^2) / N^4 with S1, S2 the sum and the sum of squares of the difference distribution d(0..N-1).
double Variance_Difference_Cooc(const double* const* P, int N);
// -sum of d(k) log10(d(k) + 0.00001).
double Entropie_Difference_Cooc(const double* const* P, int N);
// (HXY - HXY1) / max(HX, HY); 0 when that divisor is 0 (an all-zero matrix).
double Info_Correlation_1_Cooc(const double* const* P, int N);
// sqrt(|1 - exp(-2 (HXY2 - HXY))|).
double Info_Correlation_2_Cooc(const double* const* P, int N);
// Sum of the diagonal P(i, i).
double Diagonale_Cooc(const double* const* P, int N);

// Writes the 14 attributes into out[0..13] in the order of AttributCooc. Entry 6 is centred on entry 5; entry 2
// is 0 when entry 12 is exactly 0 (a matrix with a single non-zero entry), otherwise Correlation_Cooc.
void Attributs_Cooc(const double* const* P, int N, double* out);

// The same 14 attributes for an N x N matrix given by its non-zero entries in row-major order (the other entries
// are 0): bit for bit what Attributs_Cooc gives for the full matrix, since an entry of 0 adds exactly 0 to every
// sum. For callers that count a few levels of a large matrix, such as the window features of an image series.
void Attributs_Cooc_Entrees(const std::vector<korvane::CoocEntry>& entries, int N, double* out);

// |S - mu_x mu_y| / (sigma_x sigma_y) with levels counted from 1 and both marginals; 0 when the product of spreads
// is 0 (the correlation is then undefined).
double Correlation_Absolue_Cooc(const double* const* P, int N);

// The largest partial row sum up to and including the diagonal, over all rows; never below 0.
double Max_Somme_Triangle_Cooc(const double* const* P, int N);

// Correlation that reads P as counts over T = 4 N^2 pairs, levels from 1; 0 when a spread is 0.
double Correlation_Normalisee_Cooc(const double* const* P, int N);
