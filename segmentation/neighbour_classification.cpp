/*
 * Classifies query vectors by adaptive nearest neighbours. Classement_Voisinage first sorts the n
 * training items into one index list per class. Statistiques_Voisinage then gives each item two
 * values: a scale, the mean distance to its k nearest class-mates, and a variability, the mean
 * absolute scale difference to those mates. Each query finally takes the class whose members give
 * it the lowest truncated score. Items are indexed 0..n-1, but item j's class is read from
 * itemClasses[j + 1], and queries and result run 1..Q.
 */
#include <string>
#include <vector>

#include <korvane/clustering/clustering.h>
#include <korvane/numeric/owned_arrays.h>
#include <korvane/segmentation/neighbour_classification.h>
#include <korvane/segmentation/segmentation_internal.h>

namespace {

// Initial value of the neighbour slots and of a class's best score.
constexpr double kSlotVide = 10000.0;
constexpr int kScoreInitial = 10000;
// Start of the search for the smallest best score.
constexpr int kMeilleurInitial = 100000;

// The k nearest class-mates of one member, by distance then insertion order.
struct Voisinage {
  std::vector<double> distances;
  std::vector<int> positions;  // position b in the class list, -1 while the slot is empty
  explicit Voisinage(int k) : distances(k, kSlotVide), positions(k, -1) {}
  void Inserer(double d, int b) {
    const int k = static_cast<int>(distances.size());
    // Distances not below the current last slot cannot enter the k nearest.
    if (!(d < distances[k - 1])) return;
    int slot = 0;
    while (distances[slot] < d) ++slot;
    for (int s = k - 1; s > slot; --s) {
      distances[s] = distances[s - 1];
      positions[s] = positions[s - 1];
    }
    distances[slot] = d;
    positions[slot] = b;
  }
};

}  // namespace

void Statistiques_Voisinage(int K, const int* counts, const int* const* lists, const ElementVoisinage* items, int /*n*/,
                            double** scale, double** variability, int k, int dim) {
  // k is at least 1 here because Classement_Voisinage refuses smaller values.
  const double inverseK = 1.0 / k;
  for (int c = 1; c <= K; ++c) {
    const int membres = counts[c];
    std::vector<Voisinage> voisinages;
    voisinages.reserve(membres);
    for (int a = 0; a < membres; ++a) {
      const int j = lists[c][a];
      Voisinage v(k);
      for (int b = 0; b < membres; ++b) {
        if (b == a) continue;
        v.Inserer(Distance_Euclidienne(items[j].vecteur, items[lists[c][b]].vecteur, dim), b);
      }
      double somme = 0.0;
      // Empty slots still add 10000 to the sum. With k = 3 and a single mate at distance 2, the
      // scale is (2 + 10000 + 10000) / 3 ≈ 6667.3.
      for (const double d : v.distances) somme += d;
      scale[c][j] = inverseK * somme;
      voisinages.push_back(std::move(v));
    }
    // This second pass needs the scales of all members, so it runs only after the first pass has
    // finished.
    for (int a = 0; a < membres; ++a) {
      const int j = lists[c][a];
      double somme = 0.0;
      for (const int b : voisinages[a].positions) {
        if (b < 0) continue;
        const double ecart = scale[c][j] - scale[c][lists[c][b]];
        somme += ecart < 0 ? -ecart : ecart;
      }
      variability[c][j] = inverseK * somme;
    }
  }
}

void Classement_Voisinage(int K, int k, const ElementVoisinage* items, int dim, int n, const int* itemClasses,
                          const ElementVoisinage* queries, int Q, int* result) {
  if (K < 1 || k < 1 || n < 1) {
    korvane::RefuserArguments("Classement_Voisinage", "K, k et n doivent etre positifs (K = " + std::to_string(K) +
                                                          ", k = " + std::to_string(k) + ", n = " + std::to_string(n) +
                                                          ")");
  }
  korvane::VecteurInt counts(1, K);
  korvane::MatriceInt lists(1, K, 0, n - 1);
  for (int j = 0; j < n; ++j) {
    // Class j is read from itemClasses[j + 1]; any class outside 1..K refuses the arguments.
    const int c = itemClasses[j + 1];
    if (c < 1 || c > K) {
      korvane::RefuserArguments("Classement_Voisinage", "classe de l'element " + std::to_string(j) + " hors de 1.." +
                                                            std::to_string(K) + " : " + std::to_string(c));
    }
    lists[c][counts[c]] = j;
    counts[c] += 1;
  }
  korvane::MatriceDouble scale(1, K, 0, n - 1);
  korvane::MatriceDouble variability(1, K, 0, n - 1);
  Statistiques_Voisinage(K, counts.get(), lists.get(), items, n, scale.get(), variability.get(), k, dim);

  std::vector<int> best(K + 1, kScoreInitial);
  for (int i = 1; i <= Q; ++i) {
    for (int c = 1; c <= K; ++c) {
      best[c] = kScoreInitial;
      for (int a = 0; a < counts[c]; ++a) {
        const int j = lists[c][a];
        // An item is skipped when it is the very same object as the query, compared by address.
        if (&items[j] == &queries[i]) continue;
        const double s = scale[c][j];
        // Items with a zero scale are skipped, which also keeps the division by s * s away from
        // zero.
        if (s == 0.0) continue;
        const double d = Distance_Euclidienne(items[j].vecteur, queries[i].vecteur, dim);
        const double score = d * variability[c][j] / (s * s) + s;
        // The best score is stored truncated to int; a score of 12.7 becomes 12, and later scores
        // are compared against that integer.
        if (score < best[c]) best[c] = static_cast<int>(score);
      }
    }
    // Every best starts at 10000, which is below 100000, and K is at least 1, so some class always
    // wins. The strict comparison gives ties to the lowest class.
    int gagnante = 0;
    int minimum = kMeilleurInitial;
    for (int c = 1; c <= K; ++c) {
      if (best[c] < minimum) {
        minimum = best[c];
        gagnante = c;
      }
    }
    result[i] = gagnante;
  }
}
