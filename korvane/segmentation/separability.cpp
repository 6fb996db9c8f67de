/*
 * Computes the separability criterion of a labelled segmentation. Critere_Separabilite counts each
 * class's members and texture mark in one pass over the labels. It then asks Heterogeneite_Classe
 * for each class's inner spread and Separation_Classe for its distance to the other classes. Both
 * are weighted by class size and returned as their ratio.
 */
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <korvane/clustering/clustering.h>
#include <korvane/numeric/owned_arrays.h>
#include <korvane/segmentation/adaptive_clustering.h>
#include <korvane/segmentation/segmentation_internal.h>
#include <korvane/segmentation/separability.h>

namespace {

// 1 / 255: grey-level differences are brought to 0..1.
constexpr double kInverse255 = 0.00392156862745098;

}  // namespace

void Heterogeneite_Classe(int dim, int N, const int* labels, int c, const double* const* features, int t_c,
                          double* result, int n_c) {
  std::vector<const double*> membres;
  for (int i = 0; i < N; ++i) {
    if (labels[i] == c) membres.push_back(features[i]);
  }
  // n_c sizes sousLabels and listes below, so it must match the members actually gathered.
  if (static_cast<int>(membres.size()) != n_c) {
    korvane::RefuserArguments("Heterogeneite_Classe",
                              "la classe " + std::to_string(c) + " compte " + std::to_string(membres.size()) +
                                  " pixels et non " + std::to_string(n_c),
                              "class " + std::to_string(c) + " has " + std::to_string(membres.size()) +
                                  " members, not " + std::to_string(n_c));
  }
  // The size test comes before the texture test, so a one-member class scores 1 whether it is
  // textured or not.
  if (n_c <= 1) {
    *result = 1.0;
    return;
  }
  if (t_c == 0) {
    *result = 0.0;
    return;
  }
  std::vector<int> sousLabels(n_c, 0);
  korvane::MatriceDouble sousCentres(1, 2, 0, dim - 1);
  // r is the number of sub-classes that stand; with one or none, no gap between two sub-centres
  // can be measured.
  const int r = Classification_Adaptative(membres.data(), dim, n_c, sousLabels.data(), 2, sousCentres.get(), 0);
  if (r <= 1) {
    *result = 0.0;
    return;
  }
  korvane::MatriceInt listes(1, 2, 0, n_c);
  Listes_Classes(2, sousLabels.data(), n_c, listes.get());
  korvane::VecteurDouble distances(1, 2);
  Distance_Moyenne_Classes(2, membres.data(), dim, distances.get(), listes.get(), sousCentres.get());
  // Gap between the two sub-clusters' edges: for centres 10 apart with mean member distances 3 and
  // 4 the result is 3, while 6 and 5 would give -1, clamped to 0.
  const double ecart = Distance_Euclidienne(sousCentres[1], sousCentres[2], dim) - distances[1] - distances[2];
  *result = ecart < 0.0 ? 0.0 : ecart;
}

void Separation_Classe(int dim, int c, const int* t, double* result, int K, const int* n,
                       const double* const* descriptors) {
  double somme = 0.0;
  for (int cp = 1; cp <= K; ++cp) {
    if (cp == c) continue;
    // A textured class against a uniform one adds the largest single contribution, 1.
    if (t[c] != t[cp]) {
      somme += 1.0;
    } else if (t[c] == 0) {
      // Uniform classes compare their mean grey levels, for example 100 and 151 add 51 / 255 =
      // 0.2.
      somme += std::fabs(descriptors[cp][0] - descriptors[c][0]) * kInverse255;
    } else if (n[cp] > 1) {
      const double normes = Norme_Euclidienne(descriptors[c], dim) + Norme_Euclidienne(descriptors[cp], dim);
      if (normes != 0.0) somme += Distance_Euclidienne(descriptors[cp], descriptors[c], dim) / normes;
    }
  }
  *result = K > 1 ? somme / (K - 1) : somme;
}

void Critere_Separabilite(int dim, int N, const int* labels, int K, const double* const* descriptors,
                          const double* const* features, double* result, const int* marks) {
  if (K < 1 || N < 1) {
    korvane::RefuserArguments(
        "Critere_Separabilite",
        "aucune classe ou aucun pixel (K = " + std::to_string(K) + ", N = " + std::to_string(N) + ")",
        "no class or no item (" + std::to_string(K) + " classes, " + std::to_string(N) +
            " items); 1 or more of each is accepted");
  }
  korvane::VecteurInt n(1, K);
  korvane::VecteurInt t(1, K);
  for (int i = 0; i < N; ++i) {
    if (labels[i] < 1 || labels[i] > K) {
      korvane::RefuserArguments("Critere_Separabilite",
                                "etiquette hors de 1.." + std::to_string(K) + " : " + std::to_string(labels[i]),
                                "the label of item " + std::to_string(i) + " must lie in 1.." + std::to_string(K) +
                                    " (got " + std::to_string(labels[i]) + ")");
    }
    n[labels[i]] += 1;
    // One marked member is enough to make its whole class textured.
    if (marks[i] == 1) t[labels[i]] = 1;
  }
  double H = 0.0;
  double S = 0.0;
  for (int c = 1; c <= K; ++c) {
    double h = 0.0;
    Heterogeneite_Classe(dim, N, labels, c, features, t[c], &h, n[c]);
    H += n[c] * h;
  }
  for (int c = 1; c <= K; ++c) {
    double s = 0.0;
    Separation_Classe(dim, c, t.get(), &s, K, n.get(), descriptors);
    S += n[c] * s;
  }
  // f scales S and H alike and cancels in the ratio.
  const double f = 1.0 / (static_cast<double>(N) * K);
  if (H == 0.0) {
    *result = S > 0.0 ? std::numeric_limits<double>::infinity() : 0.0;
    return;
  }
  *result = f * S / (f * H);
}
