#include <algorithm>

#include <korvane/image/image_gris.h>
#include <korvane/segmentation/segmentation_internal.h>
#include <korvane/segmentation/texture_features.h>
#include <korvane/segmentation/window_autocorrelation.h>

namespace korvane {

WindowAutocorrelation::WindowAutocorrelation(const ImageGris& image, int side)
    : image_(image),
      side_(side),
      padded_(3 * side - 2),
      rows_(static_cast<size_t>(side) * padded_, 0.0),
      sums_(static_cast<size_t>(side) * (2 * side - 1), 0.0),
      autocorrelation_(1, 2 * side + 1, 1, 2 * side + 1) {}

void WindowAutocorrelation::ReadDeviations(int r0, int c0) {
  const int d = side_;
  const bool inside = r0 >= 0 && c0 >= 0 && r0 + d <= image_.GetHauteur() && c0 + d <= image_.GetLargeur();
  // Signed pixel values, 0 outside the image (as GetPixel reads them).
  auto pixel = [&](int i, int j) {
    return NiveauSigne(inside ? image_.Ligne(r0 + i)[c0 + j] : image_.GetPixel(c0 + j, r0 + i));
  };
  int64_t sum = 0;
  for (int i = 0; i < d; ++i) {
    for (int j = 0; j < d; ++j) sum += pixel(i, j);
  }
  // The mean truncated toward zero, as the integer division of the window's sum by its pixel count.
  const int64_t mean = sum / (static_cast<int64_t>(d) * d);
  for (int i = 0; i < d; ++i) {
    double* row = &rows_[static_cast<size_t>(i) * padded_ + d - 1];
    for (int j = 0; j < d; ++j) row[j] = static_cast<double>(pixel(i, j) - mean);
  }
}

void WindowAutocorrelation::ShiftSums() {
  // Sum for (dy, dx): over the cells (y, x) with (y + dy, x + dx) in the block, B(y, x) B(y + dy, x + dx). With the
  // rows padded by side - 1 zeros on each side, cell x of row y + dy meets every dx at once at padded position
  // x + dx + side - 1: the products that fall outside the block are products with 0.
  const int d = side_;
  const int shifts = 2 * d - 1;
  std::fill(sums_.begin(), sums_.end(), 0.0);
  for (int dy = 0; dy < d; ++dy) {
    double* sums = &sums_[static_cast<size_t>(dy) * shifts];
    for (int y = 0; y + dy < d; ++y) {
      const double* row = &rows_[static_cast<size_t>(y) * padded_ + d - 1];
      const double* shifted = &rows_[static_cast<size_t>(y + dy) * padded_];
      for (int x = 0; x < d; ++x) {
        const double b = row[x];
        const double* partners = shifted + x;
        for (int k = 0; k < shifts; ++k) sums[k] += b * partners[k];
      }
    }
  }
}

void WindowAutocorrelation::FillAutocorrelation() {
  const int d = side_;
  const int shifts = 2 * d - 1;
  const int centre = d + 1;
  double** A = autocorrelation_.get();
  // The shift (0, 0) sums the squared deviations: the energy, divided by the pixel count as an integer.
  const int64_t energy = static_cast<int64_t>(sums_[static_cast<size_t>(d - 1)]) / (static_cast<int64_t>(d) * d);
  for (int dy = 0; dy < d; ++dy) {
    const double* sums = &sums_[static_cast<size_t>(dy) * shifts];
    for (int dx = -(d - 1); dx <= d - 1; ++dx) {
      const int overlap = (d - dy) * (d - (dx < 0 ? -dx : dx));
      A[centre + dy][centre + dx] = sums[dx + d - 1] / overlap;
    }
  }
  for (int dy = 1; dy < d; ++dy) {
    for (int dx = -(d - 1); dx <= d - 1; ++dx) A[centre - dy][centre - dx] = A[centre + dy][centre + dx];
  }
  if (energy != 0) {
    // Cells of a shift of side d stay 0, and 0 / energy is 0: only the others are divided.
    const auto e = static_cast<double>(energy);
    for (int i = 2; i <= 2 * d; ++i) {
      for (int j = 2; j <= 2 * d; ++j) A[i][j] /= e;
    }
  }
}

void WindowAutocorrelation::Compute(int r0, int c0, double* profile) {
  ReadDeviations(r0, c0);
  ShiftSums();
  FillAutocorrelation();
  Profil_Radial(profile, autocorrelation_.get(), side_);
  Rapport_Profil(profile, side_ + 1);
}

}  // namespace korvane
