/*
 * Turns a grey-level class image and label image into the class tables: classes renumbered by
 * frequency, the sorted distinct levels, per-class pixel lists and standardised attribute vectors.
 * Level counts come from a single 256-entry histogram shared by the renumbering and the level
 * listing.
 */
#include <array>
#include <cmath>

#include <korvane/clustering/clustering.h>
#include <korvane/criteria/global/class_numbering.h>
#include <korvane/criteria/global/class_tables.h>
#include <korvane/numeric/owned_arrays.h>

namespace {

std::array<int, 256> LevelCounts(const ImageGris& image) {
  std::array<int, 256> counts{};
  for (int x = 0; x < image.GetLargeur(); ++x) {
    for (int y = 0; y < image.GetHauteur(); ++y) ++counts[image.GetPixel(x, y)];
  }
  return counts;
}

bool Constant(double* const* points, int component, int N) {
  for (int j = 1; j < N; ++j) {
    if (points[j][component] != points[0][component]) return false;
  }
  return true;
}

}  // namespace

int korvane::RenumberClasses(double** table, ImageGris& classImage) {
  const std::array<int, 256> counts = LevelCounts(classImage);
  std::array<int, 256> order;
  order.fill(-1);
  int classes = 0;
  for (;;) {
    int best = -1;
    for (int g = 0; g < 256; ++g) {
      // Scanning g upwards with a strict > keeps the lowest level on equal counts; each pass picks
      // one level, so at most 256 passes run.
      if (order[g] < 0 && counts[g] > 0 && (best < 0 || counts[g] > counts[best])) best = g;
    }
    if (best < 0) break;
    order[best] = classes++;
  }
  const int w = classImage.GetLargeur();
  const int h = classImage.GetHauteur();
  {
    ImageGris renumbered(w, h);
    for (int x = 0; x < w; ++x) {
      // Every level present in the image has counts > 0 and so a class number here.
      for (int y = 0; y < h; ++y) renumbered.SetPixel(x, y, order[classImage.GetPixel(x, y)]);
    }
    renumbered.Copier(classImage);
  }
  // All 256 slots are reset, so unused classes read level -1 and count 0.
  for (int k = 0; k < 256; ++k) {
    table[0][k] = -1.0;
    table[1][k] = 0.0;
  }
  for (int g = 0; g < 256; ++g) {
    if (order[g] < 0) continue;
    table[0][order[g]] = g;
    table[1][order[g]] = counts[g];
  }
  return classes;
}

int korvane::ListLevels(int* levelTableOut, const ImageGris& labelImage) {
  const std::array<int, 256> counts = LevelCounts(labelImage);
  int n = 0;
  for (int g = 0; g < 256; ++g) {
    if (counts[g] > 0) levelTableOut[n++] = g;
  }
  return n;
}

void Listes_Pixels_Classes(const ImageGris& classImage, int** lists, int K) {
  if (K < 1) return;
  korvane::VecteurInt filled(0, K - 1);
  const int w = classImage.GetLargeur();
  for (int x = 0; x < w; ++x) {
    for (int y = 0; y < classImage.GetHauteur(); ++y) {
      const int k = classImage.GetPixel(x, y);
      // Indices are row-major (y * w + x); pixels of classes K and above are skipped. lists[k]
      // must have room for every pixel of class k.
      if (k < K) lists[k][filled[k]++] = y * w + x;
    }
  }
}

void Standardiser_Vecteurs_Tampons(double** points, int dim, int N, double* meanOut, double** covarianceOut) {
  Vecteur_Moyen(points, dim, N, meanOut);
  Matrice_Covariance(points, dim, N, covarianceOut);
  for (int i = 0; i < dim; ++i) {
    const double deviation = std::sqrt(covarianceOut[i][i]);
    // A component equal in every point is zeroed even if the covariance yields a nonzero deviation
    // through rounding.
    const bool noSpread = deviation == 0.0 || Constant(points, i, N);
    for (int j = 0; j < N; ++j) points[j][i] = noSpread ? 0.0 : (points[j][i] - meanOut[i]) / deviation;
  }
}

// Allocates its own mean and covariance buffers for the buffered variant.
void Standardiser_Vecteurs(double** points, int dim, int N) {
  korvane::VecteurDouble mean(0, dim - 1);
  korvane::MatriceDouble covariance(0, dim - 1, 0, dim - 1);
  Standardiser_Vecteurs_Tampons(points, dim, N, mean.get(), covariance.get());
}
