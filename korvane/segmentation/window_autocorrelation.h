// Internal: the radial autocorrelation profile of square windows of an image, with working tables kept from one
// window to the next.
//
// The deviations of a window from its (integer) mean are whole numbers of at most 255 in size, and so is every
// sum of their products. Each partial sum of a shift's products stays below side^2 x 255^2: below 2^24 for a window
// of side 16 or less, below 2^53 for a side below 2^18, so the shift's sum is exact in a float, or a double,
// however its products are added. All shifts of a pair of rows are therefore summed side by side (one deviation
// times a padded row at a time), in floats when they are exact, four to a vector register; the divisions, the
// normalisation and the profile are those of Autocorrelation and Profil_Radial, in their order.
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

  // The largest side whose shift sums are exact in floats.
  static constexpr int kFloatSideMax = 16;

 private:
  // Padded rows of deviations and the shift sums, in floats or doubles.
  template <typename Real>
  struct Table {
    std::vector<Real> rows;  // row y at y x padded + side - 1, zeros around and three beyond the last row
    std::vector<Real> sums;  // shift (dy, dx) at dy x (2 side - 1 rounded up to 4) + dx + side - 1, dy >= 0
  };
  void ReadDeviations(int r0, int c0);
  template <typename Real>
  void ShiftSums(Table<Real>& table);
  void FillAutocorrelation();

  const ImageGris& image_;
  int side_;
  int padded_;                   // row length of the padded deviations: side - 1 zeros, the side values, side - 1 zeros
  std::vector<int> deviations_;  // row by row
  Table<float> floats_;          // used when side <= kFloatSideMax
  Table<double> doubles_;        // used otherwise
  std::vector<double> sums_;     // the shift sums, as doubles
  MatriceDouble autocorrelation_;  // rows and columns 1..2 side + 1, as Autocorrelation fills it
};

}  // namespace korvane
