// Class separability criterion: the ratio of how far the classes of a segmentation lie from each other to how
// heterogeneous they are inside, each class weighted by its pixel count. Uniform classes are described by their
// mean grey level, textured classes by a vector of texture attributes.
#pragma once

// Writes into *result the ratio S / H (both sums scaled by 1 / (N x K)), S = sum of n_c x Separation_Classe(c),
// H = sum of n_c x Heterogeneite_Classe(c), over the classes 1..K of labels[0..N-1]. A class is textured when
// one of its pixels has marks[i] = 1. descriptors has rows 1..K and columns 0..dim-1 (column 0 the mean grey
// level of a uniform class); features[0..N-1] are the pixels' feature vectors.
// Open point, answered here: when H is 0 (every class uniform, or split into nothing), the ratio has no finite
// value; the result is then +infinity when S > 0 (separated classes without heterogeneity) and 0 when S is 0.
// Bad input: K < 1, N < 1 or a label outside 1..K ends the process (Erreur_Fatale).
void Critere_Separabilite(int dim, int N, const int* labels, int K, const double* const* descriptors,
                          const double* const* features, double* result, const int* marks);

// Writes into *result the heterogeneity of class c: 1 when it has at most one pixel, 0 when it is uniform
// (t_c = 0); otherwise its pixels' feature vectors are split in two by Classification_Adaptative (K = 2,
// minimum-size mode) and the result is D - m1 - m2 (0 when negative), D the distance between the two
// sub-centres and m1, m2 their mean member distances (0 when no split stands).
// Bad input: n_c different from the number of pixels labelled c ends the process (Erreur_Fatale).
void Heterogeneite_Classe(int dim, int N, const int* labels, int c, const double* const* features, int t_c,
                          double* result, int n_c);

// Writes into *result the separation of class c: over the other classes c', 1 when exactly one of the two is
// textured, |grey difference| / 255 (factor 0.00392156862745098) when both are uniform, and when both are
// textured and c' has more than one pixel the distance of their descriptors divided by the sum of their norms
// (0 when both norms are 0); the sum is divided by K - 1 when K > 1. t[1..K] and n[1..K] are the texture marks
// and pixel counts of the classes.
void Separation_Classe(int dim, int c, const int* t, double* result, int K, const int* n,
                       const double* const* descriptors);
