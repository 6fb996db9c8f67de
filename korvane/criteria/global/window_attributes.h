// Internal: the attribute vectors of a class's analysis windows, with counts that slide from window to window.
#pragma once

#include <memory>
#include <vector>

#include <korvane/criteria/global/class_windows.h>
#include <korvane/criteria/shared/cooccurrence_attributes.h>
#include <korvane/criteria/shared/sliding_cooccurrence.h>
#include <korvane/criteria/shared/symmetric_cooccurrence.h>
#include <korvane/image/image_gris.h>

namespace korvane {

// Angles of the window matrices, in the order the class analysis takes them.
constexpr int kWindowAngles[4] = {0, 45, 90, 135};

// The attribute vectors of the windows of class k: for window (P, R) and angle index d, the vector that
// Matrice_Cooc_Fenetre(labelImage, classImage, kWindowAngles[d], 1, P, R, a, 1, k, pairs, levelTable, n, out)
// writes, bit for bit (classImage's grey levels as class numbers). Windows are best taken in scan order: the counts
// then slide along each row. Requires windows that start inside the image (P, R >= 0); with n < 1 every matrix is
// empty.
class WindowAttributes {
 public:
  WindowAttributes(int k, int a, const ClassGrid& classes, const ImageGris& labelImage,
                   const std::vector<WindowPosition>& windows, const int* levelTable, int n);
  WindowAttributes(int k, int a, const ImageGris& classImage, const ImageGris& labelImage,
                   const std::vector<WindowPosition>& windows, const int* levelTable, int n);

  void Compute(const WindowPosition& w, double (&attributes)[4][kNombreAttributsCooc]);

 private:
  int k_;
  int n_;
  int originX_ = 0, originY_ = 0;  // image coordinates of grid cell (0, 0)
  // Numbers the levels of the class's cells 0, 1 ... in increasing order (original_ maps them back).
  void CompactLevels(int n);

  std::vector<int> levels_, classes_, original_;
  std::unique_ptr<SlidingCooc> counts_;
  SymmetricCoocEngine counted_;
};

}  // namespace korvane
