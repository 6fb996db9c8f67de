// Internal: the radial autocorrelation profile of square windows of an image, with working tables kept from one
// window to the next.
//
// The deviations of a window from its (integer) mean are whole numbers of at most 255 in size, and so is every
// sum of their products: each partial sum stays below 2^53 for a window of side below 2^18, so every shift's sum is
// exact in a double however its products are added. All shifts of a pair of rows are therefore summed side by side
// (one product of a deviation with a padded row at a time); the divisions, the normalisation and the profile are
// those of Autocorrelation and Profil_Radial, in their order.
#pragma once

#include <cstdint>
#include <vector>

#include <korvane/numeric/owned_arrays.h>

class ImageGris;

namespace korvane {

class WindowAutocorrelation {
 public:
  // Windows of side `side` >= 1 of `image`.
  WindowAutocorrelation(const ImageGris& image, int side);

  // profile[0..side+1] as Autocorrelation_Fenetre(image, r0, c0, side, profile) writes it, bit for bit.
  void Compute(int r0, int c0, double* profile);

 private:
  void ReadDeviations(int r0, int c0);
  void ShiftSums();
  void FillAutocorrelation();

  const ImageGris& image_;
  int side_;
  int padded_;                // row length of the padded deviations: side - 1 zeros, the side values, side - 1 zeros
  std::vector<double> rows_;  // the window's deviations, row y at y x padded_ + side - 1
  std::vector<double> sums_;  // sum for shift (dy, dx) at dy x (2 side - 1) + dx + side - 1, dy >= 0
  MatriceDouble autocorrelation_;  // rows and columns 1..2 side + 1, as Autocorrelation fills it
};

}  // namespace korvane
