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
      deviations_(static_cast<size_t>(side) * side),
      sums_(static_cast<size_t>(side) * (2 * side - 1), 0.0),
      autocorrelation_(1, 2 * side + 1, 1, 2 * side + 1) {
  // Three zeros beyond the last row, for the last group of shifts.
  const size_t rows = static_cast<size_t>(side) * padded_ + 3;
  const size_t sums = static_cast<size_t>(side) * ((2 * side - 1 + 3) / 4) * 4;
  if (side <= kFloatSideMax) {
    floats_.rows.assign(rows, 0.0f);
    floats_.sums.assign(sums, 0.0f);
  } else {
    doubles_.rows.assign(rows, 0.0);
    doubles_.sums.assign(sums, 0.0);
  }
}

void WindowAutocorrelation::ReadDeviations(int r0, int c0) {
  const int d = side_;
  const bool inside = r0 >= 0 && c0 >= 0 && r0 + d <= image_.GetHauteur() && c0 + d <= image_.GetLargeur();
  // Signed pixel values, 0 outside the image (as GetPixel reads them).
  int64_t sum = 0;
  for (int i = 0; i < d; ++i) {
    int* row = &deviations_[static_cast<size_t>(i) * d];
    for (int j = 0; j < d; ++j) {
      row[j] = NiveauSigne(inside ? image_.Ligne(r0 + i)[c0 + j] : image_.GetPixel(c0 + j, r0 + i));
      sum += row[j];
    }
  }
  // The mean truncated toward zero, as the integer division of the window's sum by its pixel count.
  const auto mean = static_cast<int>(sum / (static_cast<int64_t>(d) * d));
  for (int& deviation : deviations_) deviation -= mean;
}

template <typename Real>
void WindowAutocorrelation::ShiftSums(Table<Real>& table) {
  // Sum for (dy, dx): over the cells (y, x) with (y + dy, x + dx) in the block, B(y, x) B(y + dy, x + dx). With the
  // rows padded by side - 1 zeros on each side, cell x of row y + dy meets every dx at once at padded position
  // x + dx + side - 1: the products that fall outside the block are products with 0. The shifts go in groups of
  // four, each group's sums held in registers over the cells of a row pair. The last group may reach past the end
  // of a row: what it reads there only goes to its lanes past the last shift, which are dropped, and the table has
  // three more zeros after its last row.
  const int d = side_;
  const int groups = (2 * d - 1 + 3) / 4;
  for (int i = 0; i < d; ++i) {
    std::copy_n(&deviations_[static_cast<size_t>(i) * d], d, &table.rows[static_cast<size_t>(i) * padded_ + d - 1]);
  }
  std::fill(table.sums.begin(), table.sums.end(), Real{0});
  for (int dy = 0; dy < d; ++dy) {
    Real* sums = &table.sums[static_cast<size_t>(dy) * groups * 4];
    for (int y = 0; y + dy < d; ++y) {
      const Real* row = &table.rows[static_cast<size_t>(y) * padded_ + d - 1];
      const Real* shifted = &table.rows[static_cast<size_t>(y + dy) * padded_];
      for (int g = 0; g < groups; ++g) {
        Real s0 = sums[4 * g], s1 = sums[4 * g + 1], s2 = sums[4 * g + 2], s3 = sums[4 * g + 3];
        for (int x = 0; x < d; ++x) {
          const Real b = row[x];
          const Real* partners = shifted + x + 4 * g;
          s0 += b * partners[0];
          s1 += b * partners[1];
          s2 += b * partners[2];
          s3 += b * partners[3];
        }
        sums[4 * g] = s0;
        sums[4 * g + 1] = s1;
        sums[4 * g + 2] = s2;
        sums[4 * g + 3] = s3;
      }
    }
  }
  for (int dy = 0; dy < d; ++dy) {
    std::copy_n(&table.sums[static_cast<size_t>(dy) * groups * 4], 2 * d - 1,
                &sums_[static_cast<size_t>(dy) * (2 * d - 1)]);
  }
}

void WindowAutocorrelation::FillAutocorrelation() {
  const int d = side_;
  const int shifts = 2 * d - 1;
  const int centre = d + 1;
  double** A = autocorrelation_.get();
  // The shift (0, 0) sums the squared deviations: the energy, divided by the pixel count as an integer.
  const int64_t energy = static_cast<int64_t>(sums_[static_cast<size_t>(d - 1)]) / (static_cast<int64_t>(d) * d);
  // Each cell is its sum divided by the overlap, then by the energy unless it is 0 (cells of a shift of side d
  // stay 0). The cells of negative dy repeat those of positive dy, divisions included: they are copied.
  const double e = static_cast<double>(energy);
  for (int dy = 0; dy < d; ++dy) {
    const double* sums = &sums_[static_cast<size_t>(dy) * shifts];
    double* cells = A[centre + dy] + centre;
    for (int dx = -(d - 1); dx <= d - 1; ++dx) {
      const int overlap = (d - dy) * (d - (dx < 0 ? -dx : dx));
      cells[dx] = sums[dx + d - 1] / overlap;
      if (energy != 0) cells[dx] /= e;
    }
  }
  for (int dy = 1; dy < d; ++dy) {
    for (int dx = -(d - 1); dx <= d - 1; ++dx) A[centre - dy][centre - dx] = A[centre + dy][centre + dx];
  }
}

void WindowAutocorrelation::Compute(int r0, int c0, double* profile) {
  ReadDeviations(r0, c0);
  if (side_ <= kFloatSideMax) {
    ShiftSums(floats_);
  } else {
    ShiftSums(doubles_);
  }
  FillAutocorrelation();
  Profil_Radial(profile, autocorrelation_.get(), side_);
  Rapport_Profil(profile, side_ + 1);
}

}  // namespace korvane
