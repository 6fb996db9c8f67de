#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <korvane/numeric/arrays.h>
#include <korvane/numeric/fatal.h>

namespace {

const char kVectorFailure[] = "allocation faillure in vector()";

// Every block holds the cells of indices min(nl, 0)..max(nh, 0): the handle, which is the address of index 0,
// then always points into the block (a pointer shifted outside its block would be undefined behaviour even if
// never dereferenced), and an empty range still gets a real one-cell block. Returns the cell count, or 0 when
// the range is malformed (nh < nl - 1) or too large (more than INT_MAX cells, or more bytes than ptrdiff_t).
std::size_t StorageCells(int nl, int nh, std::size_t cellSize) {
  if (static_cast<long long>(nh) < static_cast<long long>(nl) - 1) return 0;
  const long long count = static_cast<long long>(std::max(nh, 0)) - static_cast<long long>(std::min(nl, 0)) + 1;
  if (count > INT_MAX) return 0;
  if (static_cast<unsigned long long>(count) > static_cast<unsigned long long>(PTRDIFF_MAX) / cellSize) return 0;
  return static_cast<std::size_t>(count);
}

// Allocates the block of [nl..nh] (zeroed when `zeroed`) and returns the handle of index 0, or nullptr on
// failure.
template <typename T>
T* AllocShifted(int nl, int nh, bool zeroed) {
  const std::size_t cells = StorageCells(nl, nh, sizeof(T));
  if (cells == 0) return nullptr;
  void* block = zeroed ? std::calloc(cells, sizeof(T)) : std::malloc(cells * sizeof(T));
  if (block == nullptr) return nullptr;
  return static_cast<T*>(block) - std::min(nl, 0);
}

template <typename T>
void FreeShifted(T* handle, int nl) {
  if (handle != nullptr) std::free(handle + std::min(nl, 0));
}

template <typename T>
T* AllocVector(int nl, int nh) {
  T* v = AllocShifted<T>(nl, nh, true);
  if (v == nullptr) korvane::FailAllocation(kVectorFailure);
  return v;
}

// The pointer tables are allocated zeroed, so these also free a structure whose allocation stopped half-way.
template <typename T>
void FreeMatrix(T** m, int nrl, int nrh, int ncl) {
  if (m == nullptr) return;
  for (int i = nrh; i >= nrl; --i) FreeShifted(m[i], ncl);
  FreeShifted(m, nrl);
}

template <typename T>
void FreeArray3(T*** t, int nrl, int nrh, int ncl, int nch, int ndl) {
  if (t == nullptr) return;
  for (int i = nrh; i >= nrl; --i) {
    if (t[i] == nullptr) continue;
    for (int j = nch; j >= ncl; --j) FreeShifted(t[i][j], ndl);
  }
  for (int i = nrh; i >= nrl; --i) FreeShifted(t[i], ncl);
  FreeShifted(t, nrl);
}

template <typename T>
T** AllocMatrix(int nrl, int nrh, int ncl, int nch, bool zeroed, const char* type) {
  T** m = AllocShifted<T*>(nrl, nrh, true);
  if (m == nullptr) korvane::FailMatrixAllocation(type, 1);
  for (int i = nrl; i <= nrh; ++i) {
    m[i] = AllocShifted<T>(ncl, nch, zeroed);
    if (m[i] == nullptr) {
      FreeMatrix(m, nrl, nrh, ncl);  // a throwing caller would lose the rows already made
      korvane::FailMatrixAllocation(type, 2);
    }
  }
  return m;
}

template <typename T>
T*** AllocArray3(int nrl, int nrh, int ncl, int nch, int ndl, int ndh, const char* type) {
  T*** t = AllocShifted<T**>(nrl, nrh, true);
  if (t == nullptr) korvane::FailMatrixAllocation(type, 1);
  for (int i = nrl; i <= nrh; ++i) {
    t[i] = AllocShifted<T*>(ncl, nch, true);
    if (t[i] == nullptr) {
      FreeArray3(t, nrl, nrh, ncl, nch, ndl);
      korvane::FailMatrixAllocation(type, 2);
    }
  }
  for (int i = nrl; i <= nrh; ++i) {
    for (int j = ncl; j <= nch; ++j) {
      t[i][j] = AllocShifted<T>(ndl, ndh, true);
      if (t[i][j] == nullptr) {
        FreeArray3(t, nrl, nrh, ncl, nch, ndl);
        korvane::FailMatrixAllocation(type, 3);
      }
    }
  }
  return t;
}

template <std::size_t N>
void FindEntries(const int (*table)[2], int value, int* output) {
  int found = 0;
  for (std::size_t i = 0; i < N; ++i) {
    if (table[i][0] == value) output[++found] = static_cast<int>(i);
  }
  output[0] = found;
}

}  // namespace

int* Alloc_Vecteur_Int(int nl, int nh) { return AllocVector<int>(nl, nh); }
float* Alloc_Vecteur_Float(int nl, int nh) { return AllocVector<float>(nl, nh); }
double* Alloc_Vecteur_Double(int nl, int nh) { return AllocVector<double>(nl, nh); }
unsigned char* Alloc_Vecteur_Char(int nl, int nh) { return AllocVector<unsigned char>(nl, nh); }

void Free_Vecteur_Int(int* v, int nl, int /*nh*/) { FreeShifted(v, nl); }
void Free_Vecteur_Float(float* v, int nl, int /*nh*/) { FreeShifted(v, nl); }
void Free_Vecteur_Double(double* v, int nl, int /*nh*/) { FreeShifted(v, nl); }
void Free_Vecteur_Char(unsigned char* v, int nl, int /*nh*/) { FreeShifted(v, nl); }

double** Alloc_Matrice_Double(int nrl, int nrh, int ncl, int nch) {
  return AllocMatrix<double>(nrl, nrh, ncl, nch, true, "Double");
}
float** Alloc_Matrice_Float(int nrl, int nrh, int ncl, int nch) {
  return AllocMatrix<float>(nrl, nrh, ncl, nch, true, "Float");
}
int** Alloc_Matrice_Int(int nrl, int nrh, int ncl, int nch) {
  return AllocMatrix<int>(nrl, nrh, ncl, nch, true, "Int");
}
char** Alloc_Matrice_Char(int nrl, int nrh, int ncl, int nch) {
  return AllocMatrix<char>(nrl, nrh, ncl, nch, false, "Char");
}

void Free_Matrice_Double(double** m, int nrl, int nrh, int ncl, int /*nch*/) { FreeMatrix(m, nrl, nrh, ncl); }
void Free_Matrice_Float(float** m, int nrl, int nrh, int ncl, int /*nch*/) { FreeMatrix(m, nrl, nrh, ncl); }
void Free_Matrice_Int(int** m, int nrl, int nrh, int ncl, int /*nch*/) { FreeMatrix(m, nrl, nrh, ncl); }
void Free_Matrice_Char(char** m, int nrl, int nrh, int ncl, int /*nch*/) { FreeMatrix(m, nrl, nrh, ncl); }

double*** Alloc_Matrice_Double(int nrl, int nrh, int ncl, int nch, int ndl, int ndh) {
  return AllocArray3<double>(nrl, nrh, ncl, nch, ndl, ndh, "Double");
}
float*** Alloc_Matrice_Float(int nrl, int nrh, int ncl, int nch, int ndl, int ndh) {
  return AllocArray3<float>(nrl, nrh, ncl, nch, ndl, ndh, "Float");
}
int*** Alloc_Matrice_Int3D(int nrl, int nrh, int ncl, int nch, int ndl, int ndh) {
  // The int form reports with the float form's texts.
  return AllocArray3<int>(nrl, nrh, ncl, nch, ndl, ndh, "Float");
}

void Free_Matrice_Double(double*** t, int nrl, int nrh, int ncl, int nch, int ndl, int /*ndh*/) {
  FreeArray3(t, nrl, nrh, ncl, nch, ndl);
}
void Free_Matrice_Float(float*** t, int nrl, int nrh, int ncl, int nch, int ndl, int /*ndh*/) {
  FreeArray3(t, nrl, nrh, ncl, nch, ndl);
}
void Free_Matrice_Int(int*** t, int nrl, int nrh, int ncl, int nch, int ndl, int /*ndh*/) {
  FreeArray3(t, nrl, nrh, ncl, nch, ndl);
}

int maxTable256(const int* table) { return maxVector(table, 256); }

int maxVector(const int* v, int n) {
  int best = 0;
  for (int i = 0; i < n; ++i) best = std::max(best, v[i]);
  return best;
}

int maxByteMatrix(unsigned char* const* rows, int rowCount, int rowLength) {
  int best = 0;
  for (int i = 0; i < rowCount; ++i) {
    for (int j = 0; j < rowLength; ++j) best = std::max(best, static_cast<int>(rows[i][j]));
  }
  return best;
}

void findEntries256(const int (*table)[2], int value, int* output) { FindEntries<256>(table, value, output); }
void findEntries65536(const int (*table)[2], int value, int* output) { FindEntries<65536>(table, value, output); }

namespace korvane {

void FailMatrixAllocation(const char* type, int step) {
  const std::string message =
      "allocation failure " + std::to_string(step) + " in Alloc_Matrice_" + std::string(type) + "().";
  FailAllocation(message.c_str());
}

}  // namespace korvane
