// Clustering primitives and the divisive k-means.
//
// Conventions shared by every clustering routine of the library:
// - a point set is N feature vectors reached through points[0..N-1], components 0..dim-1 (only read);
// - labels[0..N-1] hold class numbers 1..k;
// - centres are the rows 1..K of a double matrix (columns 0..dim-1), K the largest class number allowed;
// - member lists are the rows 1..K of an int matrix with columns 0..N: column 0 the member count m, columns
//   1..m the member indices in increasing order (later columns are stale);
// - per-class values are double vectors with bounds 1..K.
// Arrays are those of numeric/arrays.h. Sizes are the caller's responsibility: labels in 1..K, N >= 1.
#pragma once

// ----- Vector measures

// sqrt(sum over i < n of (a_i - b_i)^2); 0 for n <= 0.
double Distance_Euclidienne(const double* a, const double* b, int n);
// sqrt(sum over i < n of v_i^2); 0 for n <= 0.
double Norme_Euclidienne(const double* v, int n);
// The scalar product s divided by |a| |b|; s itself when either norm is 0 (no division by zero).
double Cosinus_Vecteurs(const double* a, const double* b, int n);
// 1 when the two points lie closer than 0.01 (the library's coincidence tolerance), else 0.
int Points_Confondus(const double* a, const double* b, int n);

// ----- Point-set statistics

// out[i] = (sum of points[j][i]) x (1/N), the factor computed once. N must be at least 1.
void Vecteur_Moyen(const double* const* points, int dim, int N, double* out);
// Sample covariance (divided by N - 1; left undivided, all zero, when N is 1) into out[0..dim-1][0..dim-1].
void Matrice_Covariance(const double* const* points, int dim, int N, double** out);
// out = mean of the points labelled c (sums divided by their count); all zero when no point carries c.
void Centre_Classe(const double* const* points, int dim, int N, double* out, int c, const int* labels);

// ----- Class bookkeeping

// Rows 1..k of `lists` from the labels (members in increasing index, count in column 0); rows above k untouched.
void Listes_Classes(int k, const int* labels, int N, int** lists);
// out[c] = mean distance of the members of class c to centre c, for c = 1..k; 0 for an empty class.
void Distance_Moyenne_Classes(int k, const double* const* points, int dim, double* out, const int* const* lists,
                              const double* const* centres);
// A new int vector (bounds 1..k, freed by the caller with Free_Vecteur_Int(v, 1, k)) of the class numbers 1..k
// by decreasing member count; equal counts keep increasing class number.
int* Tri_Classes_Effectif(int k, const int* const* lists);
// The smallest distance from centre c to a member of class c; 100000 for an empty class.
double Distance_Membre_Plus_Proche(int c, int dim, const int* const* lists, const double* const* centres,
                                   const double* const* points);

// ----- Assignment and update

// Gives every point the class 1..k of its nearest centre, the lowest class number on equal distances. A point
// whose distances are all NaN gets class 1; with k < 1 the labels are left unchanged.
void Affectation_Plus_Proche(int k, int* labels, const double* const* centres, const double* const* points, int dim,
                             int N);
// Recomputes centres 1..k from the labels; returns 1 when every centre moved by less than 0.01 (the library's
// convergence tolerance), else 0. Every centre is recomputed. `work` holds dim doubles (bounds 0..dim-1).
int Mise_A_Jour_Centres(const double* const* points, int dim, int N, double** centres, const int* labels, int k,
                        double* work);

// ----- Splitting and the divisive k-means

// Seeds class knew from class c, then reassigns the points among classes 1..knew and rebuilds their lists.
// Mode 1: centre knew = the member of c farthest from centre c (first member on ties, and the first member when
// none lies off the centre; centre c itself when c has no member). Other modes: random seeds drawn from the
// library's run-time generator (see clustering.cpp); indices outside the point set are brought back into it.
void Division_Classe(int c, const double* const* points, int dim, int N, double** centres, int* labels, int** lists,
                     int knew, int mode);

// Divisive k-means into K classes; returns the number of classes made (max(2, K), or 1 when K < 2, see below).
// Fills labels[0..N-1] and rows 1..K of centresOut. K < 2 cannot be split into K classes: every point then gets
// class 1, centre 1 is the mean and the result is 1.
int Classification_Nuees_Dynamiques(const double* const* points, int dim, int N, int* labels, int K,
                                    double** centresOut, int mode);
