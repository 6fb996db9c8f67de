#include <algorithm>
#include <cmath>
#include <cstdint>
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

// The k nearest class-mates of one member, by distance then insertion order. Only the slots that a class-mate
// can fill are kept: a member of a class of m members has at most m - 1 class-mates, and the slots beyond them
// stay empty (kSlotVide), so a k larger than the class costs no memory.
struct Voisinage {
  std::vector<double> distances;
  std::vector<int> positions;  // position b in the class list, -1 while the slot is empty
  int64_t emptyBeyond;         // the k - distances.size() slots that are not kept, all empty
  Voisinage(int k, int membres)
      : distances(std::min(k, std::max(membres - 1, 0)), kSlotVide),
        positions(distances.size(), -1),
        emptyBeyond(int64_t{k} - static_cast<int64_t>(distances.size())) {}
  void Inserer(double d, int b) {
    // With empty slots beyond those kept, the last slot is empty while a class-mate is still to come.
    const int k = static_cast<int>(distances.size());
    if (k == 0 || !(d < distances[k - 1])) return;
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

// sum + value + value + ... (`times` additions, each rounded in turn), in far fewer than `times` steps: within a
// binade, where value is a whole number of the sum's units, every addition is exact, so their run is one exact
// addition; only the additions that cross into the next binade round. value must be positive.
double AddRepeatedly(double sum, double value, int64_t times) {
  constexpr int64_t kBinadeUnits = int64_t{1} << 53;  // a binade holds 2^52 doubles, its units below 2^53
  while (times > 0) {
    if (!std::isfinite(sum)) return sum + value;  // infinities and NaN stay as they are
    int exponent = 0;
    std::frexp(sum, &exponent);  // sum in [2^(exponent-1), 2^exponent)
    const double unit = std::ldexp(1.0, exponent - 53);
    const double valueUnits = value / unit;  // exact: a power of two apart
    if (sum <= 0.0 || std::fmod(value, unit) != 0.0 || valueUnits >= 0x1p53) {
      sum += value;
      --times;
      continue;
    }
    // In units, exactly: the sum S and the value V; the largest n with S + n V still inside the binade.
    const auto S = static_cast<int64_t>(sum / unit);
    const auto V = static_cast<int64_t>(valueUnits);
    const int64_t inside = (kBinadeUnits - 1 - S) / V;
    if (inside < 1) {
      sum += value;  // this addition crosses into the next binade and rounds
      --times;
      continue;
    }
    const int64_t run = std::min(times, inside);
    sum += static_cast<double>(run) * value;  // exact: run V < 2^53 units, the result inside the binade
    times -= run;
  }
  return sum;
}

}  // namespace

void Statistiques_Voisinage(int K, const int* counts, const int* const* lists, const ElementVoisinage* items, int /*n*/,
                            double** scale, double** variability, int k, int dim) {
  const double inverseK = 1.0 / k;
  for (int c = 1; c <= K; ++c) {
    const int membres = counts[c];
    std::vector<Voisinage> voisinages;
    voisinages.reserve(membres);
    for (int a = 0; a < membres; ++a) {
      const int j = lists[c][a];
      Voisinage v(k, membres);
      for (int b = 0; b < membres; ++b) {
        if (b == a) continue;
        v.Inserer(Distance_Euclidienne(items[j].vecteur, items[lists[c][b]].vecteur, dim), b);
      }
      double somme = 0.0;
      for (const double d : v.distances) somme += d;
      somme = AddRepeatedly(somme, kSlotVide, v.emptyBeyond);
      scale[c][j] = inverseK * somme;
      voisinages.push_back(std::move(v));
    }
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
    korvane::RefuserArguments("Classement_Voisinage",
                              "K, k et n doivent etre positifs (K = " + std::to_string(K) +
                                  ", k = " + std::to_string(k) + ", n = " + std::to_string(n) + ")",
                              "the class count, the neighbour count and the item count must be at least 1 (got " +
                                  std::to_string(K) + ", " + std::to_string(k) + " and " + std::to_string(n) + ")");
  }
  korvane::VecteurInt counts(1, K);
  korvane::MatriceInt lists(1, K, 0, n - 1);
  for (int j = 0; j < n; ++j) {
    const int c = itemClasses[j + 1];
    if (c < 1 || c > K) {
      korvane::RefuserArguments(
          "Classement_Voisinage",
          "classe de l'element " + std::to_string(j) + " hors de 1.." + std::to_string(K) + " : " + std::to_string(c),
          "the class of item " + std::to_string(j) + " must lie in 1.." + std::to_string(K) + " (got " +
              std::to_string(c) + ")");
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
        if (&items[j] == &queries[i]) continue;
        const double s = scale[c][j];
        if (s == 0.0) continue;
        const double d = Distance_Euclidienne(items[j].vecteur, queries[i].vecteur, dim);
        const double score = d * variability[c][j] / (s * s) + s;
        if (score < best[c]) best[c] = static_cast<int>(score);
      }
    }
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
