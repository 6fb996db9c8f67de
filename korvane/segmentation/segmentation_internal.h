// Private helpers shared by the segmentation routines: refusal of broken call contracts and the signed reading
// of grey levels used by the window features.
#pragma once

#include <string>
#include <vector>

namespace korvane {

// Ends the process through Erreur_Fatale with "<operation> : <detail>" as its message (three lines on standard
// output, status 1; a thread in FailureMode::Throw gets a korvane::Failure of kind Argument instead). Used for
// every call contract that would otherwise overflow a table or read outside an array: the caller broke a limit
// that the routine cannot survive.
// `english`: the core's description (base/failure.h), which a core call's Failure says after the call's name.
[[noreturn]] void RefuserArguments(const std::string& operation, const std::string& detail, const std::string& english);

// A grey level read as a signed 8-bit number: 128..255 count as -128..-1.
inline int NiveauSigne(int greyLevel) {
  const int byte = greyLevel & 0xFF;
  return byte > 127 ? byte - 256 : byte;
}

// The counting, halving and normalisation of Matrice_Cooc_Voisinage for a window of side n >= 2 of the level
// map, into a matrix whose entries for the window's levels are 0 on entry; `niveaux` receives those levels in
// increasing order. Entries of other levels are neither read nor written, so a caller that clears the window's
// entries after use keeps the matrix ready for the next window without clearing all of it.
void CompterCoocVoisinage(const int* levelMap, int stride, int r0, int c0, int n, double** matrix,
                          std::vector<int>& niveaux);

// Plages_Fenetre for a window analysis that keeps its run matrix clean: rows 1..R, columns 1..n of `runs` hold 0
// on entry and again on return; out[1..5] as Plages_Fenetre writes them. Only the rows of the window's levels
// are read and cleared, not all R; `lignes` is work space.
void PlagesFenetreCreuses(const int* levelMap, int stride, int r0, int c0, int n, int direction, int R, double** runs,
                          double* out, std::vector<int>& lignes);

// One cell (dy, dx) of the right half-square of radius rho in the radial profile: on the circle (its
// autocorrelation counts as it is) or within one cell of it (an inverse-distance weighted value of the cells
// (dy, dx), (dy + s, dx), (dy, dx - 1), (dy + s, dx - 1) with weights w1..w4, whose sum w1 + w2 + w3 + w4,
// added in that order, is `poids`). Cells in the profile's order.
struct CelluleProfil {
  int dy;
  int dx;
  bool surCercle;
  int s;
  double w1, w2, w3, w4;
  double poids;
};
const std::vector<CelluleProfil>& CellulesProfil(int rho);

}  // namespace korvane
