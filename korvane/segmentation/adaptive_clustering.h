// Adaptive divisive clustering: a point set is split class by class, the most populated first, each split
// standing only when a criterion accepts it, until K classes exist or no class can be split; a k-means
// refinement ends the run. Conventions of clustering/clustering.h (points 0..N-1 with components 0..dim-1,
// labels 1..k, centres as rows 1..K, member lists with the count in column 0).
#pragma once

// Largest number of classes: the criterion history holds one value per class count, 20 entries.
constexpr int kClassesAdaptativesMax = 19;

// Clusters the points into at most K classes and returns the number found, nclasses (1..K). Fills
// labels[0..N-1] with 1..nclasses and rows 1..nclasses of `result` (rows 1..K, columns 0..dim-1, zero-filled by
// the caller) with the centres. mode 1 judges a split with Critere_Dispersion, any other mode with
// Critere_Effectif_Minimal. A class is tried with up to 21 seeds (Division_Classe_Exclusion) before it is passed
// over; the final refinement makes at most 25 assignment and update passes.
// Bad input: K outside 2..19 or N < 1 ends the process (Erreur_Fatale) instead of overflowing the history.
int Classification_Adaptative(const double* const* points, int dim, int N, int* labels, int K, double** result,
                              int mode);

// Try t of splitting class c into c and knew. The seed is the member of c (in list order) with the largest
// value, the first one on ties: its distance to centre c for t = 1; for t >= 2 the sum of its distances to the
// seeds of the earlier tries seeds[1..t-1], which are themselves excluded. It is stored in seeds[t] (bounds
// 1..N) and copied into centre knew; centre c is unchanged. Then every member of c closer to centre knew than
// to centre c (strictly) moves to knew, and the lists of classes 1..knew are rebuilt.
// When no candidate has a value above 0 (members on the centre, or on every earlier seed) the first candidate
// is the seed; when there is no candidate at all (an empty class), seeds[t] = -1 and centre knew takes the
// value of centre c, so that no member moves and the try leaves knew empty.
void Division_Classe_Exclusion(int c, const double* const* points, int dim, int N, double** centres, int* labels,
                               int** lists, int knew, int* seeds, int t);

// Dispersion verdict on the state with kp classes: 1 (reject) or 0 (accept). meanDist[1..kp] receives the mean
// member distance of each class; history[kp] the population-weighted mean absolute deviation of the member
// distances divided by N x kp. Rejects when history[kp] does not fall below history[kp-1] by more than
// 0.001 x D0 (D0 = history[0], the mean distance to the global mean) or when a class keeps fewer than 1% of the
// points. `labels` is not read. kp must lie in 2..19 (history has 20 entries).
int Critere_Dispersion(const double* const* centres, int dim, int N, const int* const* lists, int kp, const int* labels,
                       const double* const* points, double* meanDist, double* history);

// 1 when some class 1..kp has fewer than 2% of the N points (strictly fewer), else 0.
int Critere_Effectif_Minimal(int N, const int* const* lists, int kp);
