// Adaptive nearest-neighbour classification: every training item gets a scale (mean distance to its k nearest
// class-mates) and a variability (mean absolute difference between its scale and theirs); a query is scored
// against every member of every class by distance x variability / scale^2 + scale, and the class holding the
// lowest score wins.
#pragma once

// A training item or a query: a leading 8-byte field, carried along but not read, and the feature vector.
struct ElementVoisinage {
  double entete;
  const double* vecteur;  // dim components
};

// Fills result[1..Q] with the class (1..K) of queries[1..Q] against the items[0..n-1], item j being of class
// itemClasses[j + 1]. For each class the best score starts at 10000 and takes the integer part of every lower
// score; the class with the smallest best value wins, the lowest class on ties (so a class whose every score is
// 10000 or more wins only when every class does).
// Open points, answered here: a query that is itself a training item (the same record, by address) is not
// compared with that item, whatever its number; a member of scale 0 (its k nearest class-mates coincide with
// it) has no defined score and is skipped.
// Bad input: K < 1, k < 1, n < 1 or an item class outside 1..K ends the process (Erreur_Fatale).
void Classement_Voisinage(int K, int k, const ElementVoisinage* items, int dim, int n, const int* itemClasses,
                          const ElementVoisinage* queries, int Q, int* result);

// Scale and variability of every member of every class (counts[1..K], lists[c][0..counts[c]-1] the members),
// into scale[c][j] and variability[c][j] (rows 1..K, columns 0..n-1) for item j of class c.
// Open point, answered here: a class with k or fewer members leaves distance slots at 10000.0 (counted in the
// scale as they stand) and position slots that name no class-mate; those positions add nothing to the
// variability (its divisor stays k).
void Statistiques_Voisinage(int K, const int* counts, const int* const* lists, const ElementVoisinage* items, int n,
                            double** scale, double** variability, int k, int dim);
