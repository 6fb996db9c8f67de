/*
 * Relabels an image by probabilistic relaxation. EstimerLoi fits a Gaussian law to each class from
 * its member list, and Vraisemblance evaluates that law. RelaxProbabilities turns the likelihoods
 * into per-pixel class probabilities and estimates direction-wise class compatibilities from them
 * once. It then runs synchronous sweeps: each pixel's new probabilities are the mean of normalised
 * neighbour products over the eight directions. TableProbabilites holds the N x K probabilities,
 * and Voisins8 supplies the neighbours with their direction numbers.
 */
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <korvane/clustering/clustering.h>
#include <korvane/numeric/matrix_ops.h>
#include <korvane/numeric/owned_arrays.h>
#include <korvane/numeric/svd.h>
#include <korvane/segmentation/relaxation.h>
#include <korvane/segmentation/segmentation_internal.h>

namespace {

constexpr const char* kOperation = "Relaxation_Probabiliste";
// Constants of the likelihood model.
constexpr double kFacteurExposant = -0.2;
constexpr double kDeuxPiModele = 6.2832;
constexpr int kDirections = 8;

// Gaussian law of one class over its first `dim` components.
struct LoiClasse {
  int dim = 0;
  bool definie = false;  // false: no member or singular covariance, likelihood 0
  std::vector<double> moyenne;
  double normalisation = 0.0;  // 6.2832^(dim / 2) sqrt|det|
  std::unique_ptr<korvane::MatriceDouble> inverse;
};

LoiClasse EstimerLoi(const double* const* features, int N, const int* labels, int c, int dim, const int* const* lists) {
  LoiClasse loi;
  loi.dim = dim;
  // lists[c][0] is read as the member count of class c and lists[c][1..count] as the member
  // indices, so an empty class returns a law with definie false.
  const int membres = lists[c][0];
  if (membres == 0) return loi;
  std::vector<const double*> points(membres);
  for (int a = 1; a <= membres; ++a) points[a - 1] = features[lists[c][a]];
  loi.moyenne.assign(dim, 0.0);
  Centre_Classe(features, dim, N, loi.moyenne.data(), c, labels);
  korvane::MatriceDouble covariance0(0, dim - 1, 0, dim - 1);
  Matrice_Covariance(points.data(), dim, membres, covariance0.get());
  // The covariance is copied into a 1-based matrix, the indexing that Produit_Singulier_Oppose and
  // Inverse_SVD are given here.
  korvane::MatriceDouble covariance(1, dim, 1, dim);
  for (int i = 0; i < dim; ++i) {
    for (int j = 0; j < dim; ++j) covariance[i + 1][j + 1] = covariance0[i][j];
  }
  const double determinant = std::fabs(Produit_Singulier_Oppose(covariance.get(), dim));
  // The negated test also catches a NaN determinant. The law then stays undefined, and every
  // likelihood of the class is 0.
  if (!(determinant > 0.0)) return loi;
  loi.inverse = std::make_unique<korvane::MatriceDouble>(1, dim, 1, dim);
  Inverse_SVD(covariance.get(), loi.inverse->get(), dim);
  loi.normalisation = std::pow(kDeuxPiModele, dim * 0.5) * std::sqrt(determinant);
  loi.definie = true;
  return loi;
}

double Vraisemblance(const LoiClasse& loi, const double* x, std::vector<double>& ecart, std::vector<double>& produit) {
  if (!loi.definie) return 0.0;
  // ecart and produit are 1-based with entry 0 unused. The caller sizes them Dmax + 1, so any
  // class dimension up to Dmax fits.
  for (int i = 0; i < loi.dim; ++i) ecart[i + 1] = x[i] - loi.moyenne[i];
  Produit_Matrice_Vecteur(loi.inverse->get(), ecart.data(), produit.data(), loi.dim, loi.dim);
  const double q = static_cast<double>(Produit_Scalaire(ecart.data(), produit.data(), loi.dim));
  // fabs keeps the exponent non-positive even if the quadratic form comes out negative. Example: q
  // = 5 gives exp(-1) / normalisation.
  return std::exp(kFacteurExposant * std::fabs(q)) / loi.normalisation;
}

// A table of doubles [p][c], p in 0..N-1, c in 1..K (column 0 unused).
class TableProbabilites {
 public:
  // Each row has K + 1 cells, with column 0 unused, so P[p][c] is cells_[p (K + 1) + c].
  TableProbabilites(int N, int K) : K_(K), cells_(static_cast<std::size_t>(N) * (K + 1), 0.0) {}
  double* operator[](int p) { return cells_.data() + static_cast<std::size_t>(p) * (K_ + 1); }
  void Effacer() { std::fill(cells_.begin(), cells_.end(), 0.0); }

 private:
  int K_;
  std::vector<double> cells_;
};

}  // namespace

void Voisins8(int p, int W, int H, int* out) {
  const int ligne = p / W;
  const int colonne = p % W;
  static constexpr int kDecalages[kDirections][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1},
                                                     {0, 1},   {1, -1}, {1, 0},  {1, 1}};
  for (int dir = 0; dir < kDirections; ++dir) {
    const int l = ligne + kDecalages[dir][0];
    const int c = colonne + kDecalages[dir][1];
    out[dir] = (l < 0 || l >= H || c < 0 || c >= W) ? -1 : l * W + c;
  }
}

int korvane::RelaxProbabilities(int* labels, int H, int W, int K, const double* const* features, int Dmax, const int* D,
                                int iterations) {
  if (K < 1)
    korvane::RefuserArguments(kOperation, "nombre de classes inferieur a 1 : " + std::to_string(K),
                              "the class count must be at least 1 (got " + std::to_string(K) + ")");
  if (H < 1 || W < 1)
    korvane::RefuserArguments(kOperation, "image vide",
                              "the image (" + std::to_string(W) + " x " + std::to_string(H) + ") has no pixel");
  for (int c = 1; c <= K; ++c) {
    if (D[c] < 1 || D[c] > Dmax) {
      korvane::RefuserArguments(kOperation,
                                "dimension de la classe " + std::to_string(c) + " hors de 1.." + std::to_string(Dmax) +
                                    " : " + std::to_string(D[c]),
                                "the dimension of class " + std::to_string(c) + " must lie in 1.." +
                                    std::to_string(Dmax) + " (got " + std::to_string(D[c]) + ")");
    }
  }
  const int N = H * W;

  // Column 0 holds a class's member count, and columns 1..N hold room for every pixel.
  korvane::MatriceInt listes(1, K, 0, N);
  Listes_Classes(K, labels, N, listes.get());
  std::vector<LoiClasse> lois(K + 1);
  for (int c = 1; c <= K; ++c) lois[c] = EstimerLoi(features, N, labels, c, D[c], listes.get());

  TableProbabilites P(N, K);
  {
    std::vector<double> ecart(Dmax + 1, 0.0);
    std::vector<double> produit(Dmax + 1, 0.0);
    std::vector<double> L(K + 1, 0.0);
    for (int p = 0; p < N; ++p) {
      double s = 0.0;
      for (int c = 1; c <= K; ++c) {
        L[c] = Vraisemblance(lois[c], features[p], ecart, produit);
        // s is the mixture density: each likelihood is weighted by its class's share of the
        // labelled pixels, listes[c][0] / N.
        s += (static_cast<double>(listes[c][0]) / N) * L[c];
      }
      // When every law gives 0 at this pixel, the pixel keeps its current label with probability 1
      // and the others get 0.
      for (int c = 1; c <= K; ++c) P[p][c] = s != 0.0 ? L[c] / s : (c == labels[p] ? 1.0 : 0.0);
    }
  }

  // poids[c] becomes the mean probability of class c over all N pixels.
  std::vector<double> poids(K + 1, 0.0);
  for (int p = 0; p < N; ++p) {
    for (int c = 1; c <= K; ++c) poids[c] += P[p][c];
  }
  for (int c = 1; c <= K; ++c) poids[c] *= 1.0 / N;

  // Compatibilities T[c][c'][dir] at index ((c - 1) K + c' - 1) x 8 + dir.
  std::vector<double> T(static_cast<std::size_t>(K) * K * kDirections, 0.0);
  auto t = [&](int c, int cp, int dir) -> double& {
    return T[(static_cast<std::size_t>(c - 1) * K + (cp - 1)) * kDirections + dir];
  };
  int voisins[kDirections];
  for (int p = 0; p < N; ++p) {
    Voisins8(p, W, H, voisins);
    for (int dir = 0; dir < kDirections; ++dir) {
      if (voisins[dir] < 0) continue;
      for (int c = 1; c <= K; ++c) {
        // Every in-grid ordered pair (p, neighbour in direction dir) adds the product of their
        // probabilities, so t(c, c', dir) and t(c', c, dir) can differ.
        for (int cp = 1; cp <= K; ++cp) t(c, cp, dir) += P[p][c] * P[voisins[dir]][cp];
      }
    }
  }
  // Each direction's sums are divided by N, the pixel count, not by the number of in-grid pairs in
  // that direction.
  for (double& v : T) v *= 1.0 / N;

  TableProbabilites suivant(N, K);
  std::vector<double> s(K + 1, 0.0);
  // At least one sweep runs even when iterations is 0 or negative, and the count actually run is
  // returned.
  const int balayages = iterations > 1 ? iterations : 1;
  for (int it = 1; it <= balayages; ++it) {
    // The sweep is synchronous: suivant is built only from the previous P, and P is replaced after
    // every pixel has been visited.
    suivant.Effacer();
    for (int p = 0; p < N; ++p) {
      Voisins8(p, W, H, voisins);
      for (int dir = 0; dir < kDirections; ++dir) {
        const int n = voisins[dir];
        if (n < 0) continue;
        double S = 0.0;
        for (int c = 1; c <= K; ++c) {
          s[c] = 0.0;
          for (int cp = 1; cp <= K; ++cp) {
            const double poidsPaire = poids[c] * poids[cp];
            // Pairs involving a class of zero mean probability are skipped, which avoids dividing
            // by zero.
            if (poidsPaire == 0.0) continue;
            s[c] += P[p][c] * P[n][cp] * t(c, cp, dir) / poidsPaire;
          }
          S += s[c];
        }
        // A direction whose products all vanish adds nothing to the pixel.
        if (S == 0.0) continue;
        for (int c = 1; c <= K; ++c) suivant[p][c] += s[c] / S;
      }
    }
    for (int p = 0; p < N; ++p) {
      // The sum is scaled by 1/8 whatever the number of in-grid neighbours. A corner pixel, with
      // three contributing directions, ends with probabilities summing to at most 3/8.
      for (int c = 1; c <= K; ++c) P[p][c] = 0.125 * suivant[p][c];
    }
  }

  for (int p = 0; p < N; ++p) {
    // The strict comparison picks the lowest class on ties. A pixel whose probabilities are all 0
    // keeps its label.
    int meilleure = 0;
    double maximum = 0.0;
    for (int c = 1; c <= K; ++c) {
      if (P[p][c] > maximum) {
        maximum = P[p][c];
        meilleure = c;
      }
    }
    if (meilleure != 0) labels[p] = meilleure;
  }
  return balayages;
}
