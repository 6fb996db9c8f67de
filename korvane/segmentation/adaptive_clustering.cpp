/*
 * Grows a partition one class at a time: a chosen class is split by seeding a new centre from one
 * of its members, the k+1 centres are refined by nearest-centre assignment and centre updates, and
 * a verdict function decides whether the split stands. Accepted centres are copied into `result`,
 * and a rejected split restores them from it. Classes are tried in decreasing member count,
 * recomputed after each accepted split, and a final refinement on `result` ends the run.
 */
#include <cmath>
#include <string>
#include <vector>

#include <korvane/clustering/clustering.h>
#include <korvane/numeric/arrays.h>
#include <korvane/numeric/owned_arrays.h>
#include <korvane/segmentation/adaptive_clustering.h>
#include <korvane/segmentation/segmentation_internal.h>

namespace {

// Share of the points below which a class is too small, for the dispersion and the minimum-size criteria.
constexpr double kPartMinimaleDispersion = 0.01;
constexpr double kPartMinimaleEffectif = 0.02;
// Required drop of the dispersion, as a share of the mean distance D0 to the global mean.
constexpr double kBaisseDispersion = 0.001;
// Passes of the split refinement and of the final refinement; tries per class.
constexpr int kPassesDivision = 20;
constexpr int kPassesFinales = 25;
constexpr int kEssaisMax = 20;

// True as soon as one class has strictly fewer members than part x N: with N = 200 and part 0.02,
// a class of 3 fails and a class of 4 passes.
bool ClasseTropPetite(int N, const int* const* lists, int kp, double part) {
  for (int c = 1; c <= kp; ++c) {
    if (lists[c][0] < part * N) return true;
  }
  return false;
}

// Class numbers 1..k by decreasing member count, as Tri_Classes_Effectif gives them; entry 0 unused.
std::vector<int> OrdreClasses(int k, const int* const* lists) {
  // The sorted array is copied and then freed, so the caller holds only the vector.
  int* ordre = Tri_Classes_Effectif(k, lists);
  std::vector<int> copie(ordre, ordre + k + 1);
  Free_Vecteur_Int(ordre, 1, k);
  return copie;
}

void CopierCentres(const double* const* from, double** to, int k, int dim) {
  for (int c = 1; c <= k; ++c) {
    for (int i = 0; i < dim; ++i) to[c][i] = from[c][i];
  }
}

void Reaffecter(int k, int* labels, const double* const* centres, const double* const* points, int dim, int N,
                int** lists) {
  // Labels come first because Listes_Classes builds the member lists from them.
  Affectation_Plus_Proche(k, labels, centres, points, dim, N);
  Listes_Classes(k, labels, N, lists);
}

}  // namespace

int Critere_Effectif_Minimal(int N, const int* const* lists, int kp) {
  return ClasseTropPetite(N, lists, kp, kPartMinimaleEffectif) ? 1 : 0;
}

int Critere_Dispersion(const double* const* centres, int dim, int N, const int* const* lists, int kp,
                       const int* /*labels*/, const double* const* points, double* meanDist, double* history) {
  // meanDist must be filled before the loop, since each member's deviation is measured from its
  // class's mean distance.
  Distance_Moyenne_Classes(kp, points, dim, meanDist, lists, centres);
  double pondere = 0.0;
  for (int c = 1; c <= kp; ++c) {
    const int m = lists[c][0];
    double ecart = 0.0;
    if (m > 0) {
      double somme = 0.0;
      for (int a = 1; a <= m; ++a) {
        somme += std::fabs(Distance_Euclidienne(points[lists[c][a]], centres[c], dim) - meanDist[c]);
      }
      // An empty class keeps ecart = 0 and so adds nothing to the weighted sum.
      ecart = (1.0 / m) * somme;
    }
    pondere += m * ecart;
  }
  // With kp = 1 (m = N) this is the plain mean deviation, the value Classification_Adaptative
  // stores in history[1].
  history[kp] = pondere / (static_cast<double>(N) * kp);
  const double d0 = history[0];
  // Example: with D0 = 10 and history[kp-1] = 2.0, this test accepts only history[kp] < 1.99.
  if (history[kp] > history[kp - 1] - kBaisseDispersion * d0) return 1;
  return ClasseTropPetite(N, lists, kp, kPartMinimaleDispersion) ? 1 : 0;
}

void Division_Classe_Exclusion(int c, const double* const* points, int dim, int N, double** centres, int* labels,
                               int** lists, int knew, int* seeds, int t) {
  const int membres = lists[c][0];
  auto exclu = [&](int j) {
    for (int s = 1; s < t; ++s) {
      if (seeds[s] == j) return true;
    }
    return false;
  };
  auto valeur = [&](int j) {
    if (t == 1) return Distance_Euclidienne(points[j], centres[c], dim);
    double somme = 0.0;
    for (int s = 1; s < t; ++s) {
      if (seeds[s] >= 0) somme += Distance_Euclidienne(points[j], points[seeds[s]], dim);
    }
    return somme;
  };
  int graine = -1;
  int premier = -1;
  // Starting at 0 with a strict comparison keeps the first member on ties and leaves graine at -1
  // when every value is 0.
  double meilleure = 0.0;
  for (int a = 1; a <= membres; ++a) {
    const int j = lists[c][a];
    if (t >= 2 && exclu(j)) continue;
    if (premier < 0) premier = j;
    const double v = valeur(j);
    if (v > meilleure) {
      meilleure = v;
      graine = j;
    }
  }
  if (graine < 0) graine = premier;
  seeds[t] = graine;
  // With no seed at all, centre knew copies centre c, so the strict test below moves nobody.
  const double* source = graine >= 0 ? points[graine] : centres[c];
  for (int i = 0; i < dim; ++i) centres[knew][i] = source[i];
  for (int a = 1; a <= membres; ++a) {
    const int j = lists[c][a];
    if (Distance_Euclidienne(points[j], centres[knew], dim) < Distance_Euclidienne(points[j], centres[c], dim)) {
      labels[j] = knew;
    }
  }
  Listes_Classes(knew, labels, N, lists);
}

int Classification_Adaptative(const double* const* points, int dim, int N, int* labels, int K, double** result,
                              int mode) {
  if (K < 2 || K > kClassesAdaptativesMax) {
    korvane::RefuserArguments("Classification_Adaptative", "nombre de classes hors de 2..19 : " + std::to_string(K),
                              "the class count must lie in 2..19 (got " + std::to_string(K) + ")");
  }
  if (N < 1)
    korvane::RefuserArguments("Classification_Adaptative", "aucun point a classer", "there is no point to classify");
  korvane::MatriceDouble centres(1, K, 0, dim - 1);
  korvane::MatriceInt listes(1, K, 0, N);
  korvane::VecteurDouble distancesMoyennes(1, K);
  korvane::VecteurDouble travail(0, dim - 1);
  korvane::VecteurInt graines(1, N);
  // history[0] holds D0, and history[k] holds the dispersion with k classes, for k up to 19.
  double historique[kClassesAdaptativesMax + 1] = {};

  for (int j = 0; j < N; ++j) labels[j] = 1;
  std::vector<int> ordre = {0, 1};
  int k = 0;
  int pos = 1;
  int nclasses = 0;
  bool accepte = true;
  do {
    // An accepted split starts the next class count at the most populated class; after a rejection
    // the same count goes on with the next class in ordre.
    if (accepte) {
      ++k;
      pos = 1;
    }
    const int c = ordre[pos];
    Centre_Classe(points, dim, N, centres[c], c, labels);
    // On the first pass every point is in class 1, so its centre is the global mean; D0 and
    // history[1] are set from it here.
    if (k == 1) {
      double somme = 0.0;
      for (int j = 0; j < N; ++j) somme += Distance_Euclidienne(centres[1], points[j], dim);
      const double d0 = (1.0 / N) * somme;
      double ecarts = 0.0;
      for (int j = 0; j < N; ++j) ecarts += std::fabs(Distance_Euclidienne(centres[1], points[j], dim) - d0);
      historique[0] = d0;
      historique[1] = (1.0 / N) * ecarts;
    }
    Reaffecter(k, labels, centres.get(), points, dim, N, listes.get());
    graines[1] = -1;
    for (int t = 1;; ++t) {
      Division_Classe_Exclusion(c, points, dim, N, centres.get(), labels, listes.get(), k + 1, graines.get(), t);
      // At most 20 assignment and update passes; the loop stops early once Mise_A_Jour_Centres
      // returns 1.
      for (int passe = 1; passe <= kPassesDivision; ++passe) {
        Affectation_Plus_Proche(k + 1, labels, centres.get(), points, dim, N);
        if (Mise_A_Jour_Centres(points, dim, N, centres.get(), labels, k + 1, travail.get()) == 1) {
          if (passe < kPassesDivision) Listes_Classes(k + 1, labels, N, listes.get());
          break;
        }
      }
      const int verdict = mode == 1 ? Critere_Dispersion(centres.get(), dim, N, listes.get(), k + 1, labels, points,
                                                         distancesMoyennes.get(), historique)
                                    : Critere_Effectif_Minimal(N, listes.get(), k + 1);
      if (verdict == 0) {
        // The k+1 centres become the accepted state, and the classes are reordered by size for the
        // next count.
        CopierCentres(centres.get(), result, k + 1, dim);
        Reaffecter(k + 1, labels, centres.get(), points, dim, N, listes.get());
        ordre = OrdreClasses(k + 1, listes.get());
        nclasses = k + 1;
        accepte = true;
        break;
      }
      // Another seed is tried while t <= 20 and class c, as this try left it, still has more than
      // t members, so there are at most 21 tries.
      if (t <= kEssaisMax && listes[c][0] > t) continue;
      ++pos;
      // Rejection: the k accepted centres come back from result, and the labels and lists are
      // rebuilt from them.
      CopierCentres(result, centres.get(), k, dim);
      Reaffecter(k, labels, centres.get(), points, dim, N, listes.get());
      nclasses = k;
      accepte = false;
      break;
    }
  } while (nclasses < K && pos <= nclasses);

  // Reached with K classes or once every class of the current count was passed over; the
  // refinement works on result directly.
  for (int passe = 1; passe <= kPassesFinales; ++passe) {
    Affectation_Plus_Proche(nclasses, labels, result, points, dim, N);
    if (Mise_A_Jour_Centres(points, dim, N, result, labels, nclasses, travail.get()) == 1) break;
  }
  return nclasses;
}
