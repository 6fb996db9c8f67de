/*
 * Computes each co-occurrence attribute by gathering the non-zero entries of the dense N x N
 * matrix, building a sparse matrix from them and calling one of its methods. The full attribute
 * vector takes the same route, or starts straight from entries the caller already holds. No state
 * survives a call, so each single-attribute function scans the whole matrix again.
 */
#include <vector>

#include <korvane/criteria/shared/cooccurrence_attributes.h>
#include <korvane/criteria/shared/cooccurrence_sparse.h>

namespace {

// Runs `attribute` on the non-zero entries of P[0..N-1][0..N-1].
template <typename F>
double OnMatrix(const double* const* P, int N, F attribute) {
  // Zero entries add exactly 0 to every sum, so working on the non-zero entries alone gives the
  // dense matrix's value.
  const std::vector<korvane::CoocEntry> entries = korvane::NonZeroEntries(P, N);
  const korvane::CoocSparse matrix(N, entries);
  return attribute(matrix);
}

}  // namespace

// The wrappers below differ only in the sparse method they call, and an N below 1 reaches them as
// an empty matrix.
double Energie_Cooc(const double* const* P, int N) {
  return OnMatrix(P, N, [](const korvane::CoocSparse& m) { return m.Energy(); });
}

double Contraste_Cooc(const double* const* P, int N) {
  return OnMatrix(P, N, [](const korvane::CoocSparse& m) { return m.Contrast(); });
}

double Correlation_Cooc(const double* const* P, int N) {
  return OnMatrix(P, N, [](const korvane::CoocSparse& m) { return m.Correlation(); });
}

double Variance_Cooc(const double* const* P, int N) {
  return OnMatrix(P, N, [](const korvane::CoocSparse& m) { return m.Variance(); });
}

double Moment_Difference_Inverse_Cooc(const double* const* P, int N) {
  return OnMatrix(P, N, [](const korvane::CoocSparse& m) { return m.InverseDifferenceMoment(); });
}

double Moyenne_Somme_Cooc(const double* const* P, int N) {
  return OnMatrix(P, N, [](const korvane::CoocSparse& m) { return m.SumAverage(); });
}

// c is captured by value and passed through, so this sum variance is centred on the caller's c.
// Entry 6 of Attributs_Cooc is centred on the sum average instead.
double Variance_Somme_Cooc(const double* const* P, int N, double c) {
  return OnMatrix(P, N, [c](const korvane::CoocSparse& m) { return m.SumVariance(c); });
}

double Entropie_Somme_Cooc(const double* const* P, int N) {
  return OnMatrix(P, N, [](const korvane::CoocSparse& m) { return m.SumEntropy(); });
}

double Entropie_Cooc(const double* const* P, int N) {
  return OnMatrix(P, N, [](const korvane::CoocSparse& m) { return m.Entropy(); });
}

double Variance_Difference_Cooc(const double* const* P, int N) {
  return OnMatrix(P, N, [](const korvane::CoocSparse& m) { return m.DifferenceVariance(); });
}

double Entropie_Difference_Cooc(const double* const* P, int N) {
  return OnMatrix(P, N, [](const korvane::CoocSparse& m) { return m.DifferenceEntropy(); });
}

double Info_Correlation_1_Cooc(const double* const* P, int N) {
  return OnMatrix(P, N, [](const korvane::CoocSparse& m) { return m.InfoCorrelation1(); });
}

double Info_Correlation_2_Cooc(const double* const* P, int N) {
  return OnMatrix(P, N, [](const korvane::CoocSparse& m) { return m.InfoCorrelation2(); });
}

double Diagonale_Cooc(const double* const* P, int N) {
  return OnMatrix(P, N, [](const korvane::CoocSparse& m) { return m.Diagonal(); });
}

double Correlation_Absolue_Cooc(const double* const* P, int N) {
  return OnMatrix(P, N, [](const korvane::CoocSparse& m) { return m.AbsoluteCorrelation(); });
}

double Max_Somme_Triangle_Cooc(const double* const* P, int N) {
  return OnMatrix(P, N, [](const korvane::CoocSparse& m) { return m.MaxTriangleRowSum(); });
}

double Correlation_Normalisee_Cooc(const double* const* P, int N) {
  return OnMatrix(P, N, [](const korvane::CoocSparse& m) { return m.NormalisedCorrelation(); });
}

// One scan of the matrix serves all 14 attributes, so out must hold kNombreAttributsCooc doubles.
void Attributs_Cooc(const double* const* P, int N, double* out) {
  const std::vector<korvane::CoocEntry> entries = korvane::NonZeroEntries(P, N);
  korvane::CoocSparse(N, entries).Attributes(out);
}

// No dense matrix is read here, and entries must be the non-zero ones in row-major order for the
// result to match Attributs_Cooc.
void Attributs_Cooc_Entrees(const std::vector<korvane::CoocEntry>& entries, int N, double* out) {
  korvane::CoocSparse(N, entries).Attributes(out);
}
