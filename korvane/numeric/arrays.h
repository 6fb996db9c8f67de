// Index-bounded vectors, matrices and three-index arrays, and a few small helpers on plain arrays.
//
// Every array is indexed within caller-chosen inclusive bounds (v[nl..nh], m[nrl..nrh][ncl..nch],
// t[nrl..nrh][ncl..nch][ndl..ndh]) and must be released with the same bounds by the matching Free_ routine.
// An empty range (upper bound = lower bound - 1) gives a valid handle to a zero-length array.
//
// Allocation failures never return: they end the process through Erreur_Fatale with the message of the
// routine ("allocation faillure in vector()" for vectors, "allocation failure <k> in Alloc_Matrice_<T>()." for
// the k-th level of a matrix or three-index array). A range whose upper bound lies more than one below its lower
// bound, or whose storage (which always includes index 0, see arrays.cpp) would span more than INT_MAX cells, is
// reported as such a failure as well.
#pragma once

// Vectors v[nl..nh]; every cell is 0.
int* Alloc_Vecteur_Int(int nl, int nh);
float* Alloc_Vecteur_Float(int nl, int nh);
double* Alloc_Vecteur_Double(int nl, int nh);
unsigned char* Alloc_Vecteur_Char(int nl, int nh);

// Releases a vector allocated with the same bounds. A null handle is ignored.
void Free_Vecteur_Int(int* v, int nl, int nh);
void Free_Vecteur_Float(float* v, int nl, int nh);
void Free_Vecteur_Double(double* v, int nl, int nh);
void Free_Vecteur_Char(unsigned char* v, int nl, int nh);

// Matrices m[nrl..nrh][ncl..nch], one block per row; every cell is 0 except in Alloc_Matrice_Char, whose cells
// are left as allocated. The array of row handles is allocated first (message 1), then the rows in increasing
// index (message 2).
double** Alloc_Matrice_Double(int nrl, int nrh, int ncl, int nch);
float** Alloc_Matrice_Float(int nrl, int nrh, int ncl, int nch);
int** Alloc_Matrice_Int(int nrl, int nrh, int ncl, int nch);
char** Alloc_Matrice_Char(int nrl, int nrh, int ncl, int nch);

// Releases the rows from nrh down to nrl, then the array of row handles. A null handle is ignored.
void Free_Matrice_Double(double** m, int nrl, int nrh, int ncl, int nch);
void Free_Matrice_Float(float** m, int nrl, int nrh, int ncl, int nch);
void Free_Matrice_Int(int** m, int nrl, int nrh, int ncl, int nch);
void Free_Matrice_Char(char** m, int nrl, int nrh, int ncl, int nch);

// Three-index arrays t[nrl..nrh][ncl..nch][ndl..ndh]; every cell is 0. Allocation order: the first level
// (message 1), every second level in increasing i (message 2), every cell block in increasing i then j
// (message 3). Alloc_Matrice_Int3D reports its failures with the texts of the float form.
double*** Alloc_Matrice_Double(int nrl, int nrh, int ncl, int nch, int ndl, int ndh);
float*** Alloc_Matrice_Float(int nrl, int nrh, int ncl, int nch, int ndl, int ndh);
int*** Alloc_Matrice_Int3D(int nrl, int nrh, int ncl, int nch, int ndl, int ndh);

// Releases the cell blocks (i from nrh down, j from nch down), then the second levels, then the first level.
// Free_Matrice_Int with six bounds releases an array of Alloc_Matrice_Int3D. A null handle is ignored.
void Free_Matrice_Double(double*** t, int nrl, int nrh, int ncl, int nch, int ndl, int ndh);
void Free_Matrice_Float(float*** t, int nrl, int nrh, int ncl, int nch, int ndl, int ndh);
void Free_Matrice_Int(int*** t, int nrl, int nrh, int ncl, int nch, int ndl, int ndh);

// Returns the largest of the 256 entries of `table`, starting from 0 (so never below 0).
int maxTable256(const int* table);

// Returns the largest of the n entries of `v`, starting from 0 (so never below 0); 0 when n <= 0.
int maxVector(const int* v, int n);

// Returns the largest byte of the rows x rowLength bytes reached through `rows`, starting from 0; 0 when either
// count is <= 0.
int maxByteMatrix(unsigned char* const* rows, int rowCount, int rowLength);

// Writes into output[1], output[2], ... the indices, in increasing order, of the pairs of `table` (256 pairs for
// findEntries256, 65536 for findEntries65536) whose first int equals `value`, and their number into output[0].
// `output` must hold one more entry than the number of matches (at most 257 or 65537 entries).
void findEntries256(const int (*table)[2], int value, int* output);
void findEntries65536(const int (*table)[2], int value, int* output);

namespace korvane {

// Ends as Alloc_Matrice_<type> does when its allocation step `step` fails (1: the row pointers, 2: a row or the
// second-level pointers, 3: the cells of a three-index array): Erreur_Fatale with "allocation failure <step> in
// Alloc_Matrice_<type>().". For code that builds such an array's storage itself and must report as the
// allocators do.
[[noreturn]] void FailMatrixAllocation(const char* type, int step);

}  // namespace korvane
