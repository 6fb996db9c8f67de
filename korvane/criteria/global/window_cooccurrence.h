// Co-occurrence matrix of one class inside one square window, for one direction and one distance.
#pragma once

#include <cstdint>
#include <vector>

#include <korvane/base/image_view.h>
#include <korvane/image/image_gris.h>

// Counts, normalises and (when computeAttributes != 0) describes the co-occurrence matrix of the pixels of class
// classNumber inside the window x in [x0, x0 + size), y in [y0, y0 + size). classImage gives each pixel's class,
// labelImage the grey levels that are paired; both are read with GetPixel, so pixels outside the image read as
// class 0 and level 0. A level's index is its first position in levelTable[0..n-1], n - 1 when it is missing.
// angle is 0, 45, 90 or 135 (any other value counts no pair) and distance the pixel offset. Every pair of class
// pixels is met from both ends: off-diagonal counts are halved, the diagonal keeps its full count, and every
// entry is divided by the pair count (an all-zero matrix when there is no pair). pairCountOut receives the pair
// count; attributesOut[0..13] the attribute vector of the matrix (Attributs_Cooc). n < 1 counts no pair.
void Matrice_Cooc_Fenetre(const ImageGris& labelImage, const ImageGris& classImage, int angle, int distance, int y0,
                          int x0, int size, int computeAttributes, int classNumber, int& pairCountOut,
                          const int* levelTable, int n, double* attributesOut);

namespace korvane {

// One window of one class: top-left pixel (x0, y0), side `size`, pairs in direction `angle` at `distance`.
struct WindowRequest {
  int classNumber;
  int x0;
  int y0;
  int size;
  int angle;
  int distance;
  bool pooled = false;  // the four angles' pairs in one matrix (angle is then not read)
};

// Matrice_Cooc_Fenetre on views (pixels outside a view read as 0), the levels indexed in levelTable: writes the
// attribute vector to attributesOut[0..13] and returns the pair count. A pooled request counts the pairs of the
// angles 0, 45, 90 and 135 in one matrix. Counts every pair once, in a table of the
// matrix's cells when the window has many pairs, whatever the window's size.
int64_t CountWindowCooccurrence(GreyView levels, GreyView classes, const WindowRequest& window,
                                const std::vector<int>& levelTable, double* attributesOut);

}  // namespace korvane
