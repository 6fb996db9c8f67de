#include <cmath>
#include <cstdint>
#include <vector>

#include <korvane/base/lcg_random.h>
#include <korvane/base/parallel_bands.h>
#include <korvane/clustering/clustering.h>
#include <korvane/clustering/euclidean_distance.h>
#include <korvane/numeric/arrays.h>
#include <korvane/numeric/owned_arrays.h>

namespace {

// Distance below which two points count as one, and below which a centre counts as settled.
constexpr double kCoincidenceTolerance = 0.01;
// Largest number of assignment and update passes after a split.
constexpr int kMaxPasses = 100;

void CopyVector(const double* from, double* to, int dim) {
  for (int i = 0; i < dim; ++i) to[i] = from[i];
}

// Seeds of the random split: p1 = floor(u n) and p2 = floor(u (n - 1)), each raised to 1 when 0, p2 moved off
// p1 when they meet. They index the whole point set; a value outside 0..N-1 (a class of one or two members in a
// set of as many points) is brought back into it, the two kept apart when N allows it.
void RandomSeeds(double u, int n, int N, int& p1, int& p2) {
  p1 = static_cast<int>(std::floor(u * n));
  if (p1 == 0) p1 = 1;
  p2 = static_cast<int>(std::floor(u * (n - 1)));
  if (p2 == 0) p2 = 1;
  if (p2 == p1) p2 = p1 == 1 ? 2 : p1 - 1;
  const bool inside = p1 >= 0 && p1 < N && p2 >= 0 && p2 < N;
  if (inside) return;
  auto clamp = [N](int p) { return p < 0 ? 0 : (p >= N ? N - 1 : p); };
  p1 = clamp(p1);
  p2 = clamp(p2);
  if (p2 == p1 && N >= 2) p2 = p1 == 0 ? 1 : p1 - 1;
}

// Every point in class 1, centre 1 the mean: the answer for a request of fewer than two classes.
int SingleClass(const double* const* points, int dim, int N, int* labels, double** centresOut) {
  for (int j = 0; j < N; ++j) labels[j] = 1;
  Centre_Classe(points, dim, N, centresOut[1], 1, labels);
  return 1;
}

}  // namespace

double Distance_Euclidienne(const double* a, const double* b, int n) { return korvane::EuclideanDistance(a, b, n); }

double Norme_Euclidienne(const double* v, int n) {
  double sum = 0.0;
  for (int i = 0; i < n; ++i) sum += v[i] * v[i];
  return std::sqrt(sum);
}

double Cosinus_Vecteurs(const double* a, const double* b, int n) {
  double s = 0.0;
  for (int i = 0; i < n; ++i) s += a[i] * b[i];
  const double na = Norme_Euclidienne(a, n);
  const double nb = Norme_Euclidienne(b, n);
  if (na == 0.0 || nb == 0.0) return s;
  return s / (na * nb);
}

int Points_Confondus(const double* a, const double* b, int n) {
  return Distance_Euclidienne(a, b, n) < kCoincidenceTolerance ? 1 : 0;
}

void Vecteur_Moyen(const double* const* points, int dim, int N, double* out) {
  const double factor = 1.0 / N;
  for (int i = 0; i < dim; ++i) {
    double sum = 0.0;
    for (int j = 0; j < N; ++j) sum += points[j][i];
    out[i] = sum * factor;
  }
}

void Matrice_Covariance(const double* const* points, int dim, int N, double** out) {
  korvane::VecteurDouble mean(0, dim - 1);
  Vecteur_Moyen(points, dim, N, mean.get());
  for (int j = 0; j < dim; ++j) {
    for (int i = 0; i < dim; ++i) {
      double sum = 0.0;
      for (int k = 0; k < N; ++k) sum += (points[k][j] - mean[j]) * (points[k][i] - mean[i]);
      out[j][i] = N == 1 ? sum : sum / (N - 1);
    }
  }
}

void Centre_Classe(const double* const* points, int dim, int N, double* out, int c, const int* labels) {
  for (int i = 0; i < dim; ++i) out[i] = 0.0;
  int count = 0;
  for (int j = 0; j < N; ++j) {
    if (labels[j] != c) continue;
    for (int i = 0; i < dim; ++i) out[i] += points[j][i];
    ++count;
  }
  if (count == 0) return;
  for (int i = 0; i < dim; ++i) out[i] /= count;
}

void Listes_Classes(int k, const int* labels, int N, int** lists) {
  for (int c = 1; c <= k; ++c) {
    int m = 0;
    for (int j = 0; j < N; ++j) {
      if (labels[j] == c) lists[c][++m] = j;
    }
    lists[c][0] = m;
  }
}

void Distance_Moyenne_Classes(int k, const double* const* points, int dim, double* out, const int* const* lists,
                              const double* const* centres) {
  for (int c = 1; c <= k; ++c) {
    const int m = lists[c][0];
    double sum = 0.0;
    for (int e = 1; e <= m; ++e) sum += Distance_Euclidienne(centres[c], points[lists[c][e]], dim);
    out[c] = m == 0 ? 0.0 : sum / m;
  }
}

int* Tri_Classes_Effectif(int k, const int* const* lists) {
  int* order = Alloc_Vecteur_Int(1, k);
  int placed = 0;
  for (int c = 1; c <= k; ++c) {
    int pos = placed + 1;
    for (int p = 1; p <= placed; ++p) {
      if (lists[order[p]][0] < lists[c][0]) {
        pos = p;
        break;
      }
    }
    for (int p = placed; p >= pos; --p) order[p + 1] = order[p];
    order[pos] = c;
    ++placed;
  }
  return order;
}

double Distance_Membre_Plus_Proche(int c, int dim, const int* const* lists, const double* const* centres,
                                   const double* const* points) {
  // Value reported for an empty class: far beyond any distance between attribute vectors. A member's distance is
  // returned as it is, however large.
  if (lists[c][0] < 1) return 100000.0;
  double best = Distance_Euclidienne(points[lists[c][1]], centres[c], dim);
  for (int e = 2; e <= lists[c][0]; ++e) {
    const double d = Distance_Euclidienne(points[lists[c][e]], centres[c], dim);
    if (d < best) best = d;
  }
  return best;
}

namespace {

// Distances per thread below which an assignment is not shared out: tens of microseconds of work, about what
// starting a thread costs.
constexpr int64_t kDistancesPerThread = int64_t{1} << 14;

// The nearest centre of every point j in [begin, end), as Affectation_Plus_Proche gives it.
void NearestCentres(int k, int* labels, const double* const* centres, const double* const* points, int dim, int begin,
                    int end) {
  for (int j = begin; j < end; ++j) {
    // The nearest centre, lowest class on ties; distances of 10^7 and more compete like any other. A class wins
    // when its distance (the square root of its sum of squares) is strictly below the best one. The square root
    // never decreases, so a sum of squares at or above the best class's cannot win, and its root is not taken.
    int bestClass = 0;
    double bestSum = 0.0;
    double best = 0.0;
    for (int c = 1; c <= k; ++c) {
      const double sum = korvane::SquaredDistance(centres[c], points[j], dim);
      if (std::isnan(sum)) continue;
      if (bestClass != 0 && !(sum < bestSum)) continue;
      const double d = std::sqrt(sum);
      if (bestClass == 0 || d < best) {
        bestClass = c;
        bestSum = sum;
        best = d;
      }
    }
    labels[j] = bestClass == 0 ? 1 : bestClass;
  }
}

// Centres 1..k recomputed from the labels as Centre_Classe computes each: every class's sums run over its points
// in increasing index, all classes in one pass over the points.
void ClassMeans(const double* const* points, int dim, int N, double** centres, const int* labels, int k) {
  std::vector<int> counts(static_cast<size_t>(k) + 1, 0);
  for (int c = 1; c <= k; ++c) {
    for (int i = 0; i < dim; ++i) centres[c][i] = 0.0;
  }
  for (int j = 0; j < N; ++j) {
    const int c = labels[j];
    if (c < 1 || c > k) continue;
    double* sums = centres[c];
    const double* point = points[j];
    for (int i = 0; i < dim; ++i) sums[i] += point[i];
    ++counts[c];
  }
  for (int c = 1; c <= k; ++c) {
    if (counts[c] == 0) continue;
    for (int i = 0; i < dim; ++i) centres[c][i] /= counts[c];
  }
}

}  // namespace

void Affectation_Plus_Proche(int k, int* labels, const double* const* centres, const double* const* points, int dim,
                             int N) {
  if (k < 1) return;
  // Every point's label depends on that point alone: bands of points run on the library's threads.
  const int64_t distances = static_cast<int64_t>(N) * k * (dim > 1 ? dim : 1);
  const int threads = distances < 2 * kDistancesPerThread ? 1 : korvane::DefaultThreadCount();
  if (threads <= 1) {
    NearestCentres(k, labels, centres, points, dim, 0, N);
    return;
  }
  korvane::ForEachBand(N, threads,
                       [&](int, int begin, int end) { NearestCentres(k, labels, centres, points, dim, begin, end); });
}

int Mise_A_Jour_Centres(const double* const* points, int dim, int N, double** centres, const int* labels, int k,
                        double* work) {
  if (k < 1) return 1;
  std::vector<double> previous(static_cast<size_t>(k) * (dim > 0 ? dim : 0));
  for (int c = 1; c <= k; ++c) CopyVector(centres[c], &previous[static_cast<size_t>(c - 1) * dim], dim);
  ClassMeans(points, dim, N, centres, labels, k);
  int converged = 1;
  for (int c = 1; c <= k && converged == 1; ++c) {
    CopyVector(&previous[static_cast<size_t>(c - 1) * dim], work, dim);
    if (!(Distance_Euclidienne(work, centres[c], dim) < kCoincidenceTolerance)) converged = 0;
  }
  return converged;
}

void Division_Classe(int c, const double* const* points, int dim, int N, double** centres, int* labels, int** lists,
                     int knew, int mode) {
  if (mode == 1) {
    const int m = lists[c][0];
    if (m == 0) {
      CopyVector(centres[c], centres[knew], dim);
    } else {
      int farthest = lists[c][1];
      double best = 0.0;
      for (int e = 1; e <= m; ++e) {
        const double d = Distance_Euclidienne(points[lists[c][e]], centres[c], dim);
        if (d > best) {
          best = d;
          farthest = lists[c][e];
        }
      }
      CopyVector(points[farthest], centres[knew], dim);
    }
  } else {
    // u in [0, 1) from the process-wide generator (seeded by the random recolouring of label maps).
    const double u = korvane::RandLcg() / (korvane::kRandLcgMax + 1.0);
    int p1 = 0;
    int p2 = 0;
    RandomSeeds(u, lists[c][0], N, p1, p2);
    CopyVector(points[p1], centres[c], dim);
    CopyVector(points[p2], centres[knew], dim);
  }
  Affectation_Plus_Proche(knew, labels, centres, points, dim, N);
  Listes_Classes(knew, labels, N, lists);
}

namespace {

// The divisive k-means itself (see Classification_Nuees_Dynamiques), without console output.
int DivisiveKMeans(const double* const* points, int dim, int N, int* labels, int K, double** centresOut, int mode) {
  if (K < 2) return SingleClass(points, dim, N, labels, centresOut);
  korvane::MatriceDouble centres(1, K, 0, dim - 1);
  korvane::MatriceInt lists(1, K, 0, N);
  korvane::VecteurDouble work(0, dim - 1);
  for (int j = 0; j < N; ++j) labels[j] = 1;
  int largest = 1;  // the most populated class, lowest number on ties
  int k = 0;
  do {
    ++k;
    const int c = largest;
    Centre_Classe(points, dim, N, centres[c], c, labels);
    Affectation_Plus_Proche(k, labels, centres.get(), points, dim, N);
    Listes_Classes(k, labels, N, lists.get());
    Division_Classe(c, points, dim, N, centres.get(), labels, lists.get(), k + 1, mode);
    for (int pass = 0; pass < kMaxPasses; ++pass) {
      Affectation_Plus_Proche(k + 1, labels, centres.get(), points, dim, N);
      if (Mise_A_Jour_Centres(points, dim, N, centres.get(), labels, k + 1, work.get()) == 1) break;
    }
    Listes_Classes(k + 1, labels, N, lists.get());
    for (int r = 1; r <= k + 1; ++r) CopyVector(centres[r], centresOut[r], dim);
    int* order = Tri_Classes_Effectif(k + 1, lists.get());
    largest = order[1];
    Free_Vecteur_Int(order, 1, k + 1);
  } while (k + 1 < K);
  return k + 1;
}

}  // namespace

int Classification_Nuees_Dynamiques(const double* const* points, int dim, int N, int* labels, int K,
                                    double** centresOut, int mode) {
  return DivisiveKMeans(points, dim, N, labels, K, centresOut, mode);
}
