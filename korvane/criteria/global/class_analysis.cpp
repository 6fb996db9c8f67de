#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include <korvane/base/parallel_bands.h>
#include <korvane/clustering/clustering.h>
#include <korvane/criteria/global/class_analysis.h>
#include <korvane/criteria/global/class_tables.h>
#include <korvane/criteria/global/class_windows.h>
#include <korvane/criteria/global/pooled_cooccurrence.h>
#include <korvane/criteria/global/window_attributes.h>
#include <korvane/criteria/shared/cooccurrence_attributes.h>
#include <korvane/criteria/shared/internal_contrast.h>
#include <korvane/image/image_gris.h>
#include <korvane/numeric/owned_arrays.h>

namespace {

// Components of a window vector that the analysis uses: every attribute but the diagonal sum.
constexpr int kWindowComponents = 13;
// 1 / 127.5: a standard deviation over half the grey range.
constexpr double kInverseHalfRange = 0.00784313725490196;
// Window side of the internal contrast when it serves as homogeneity.
constexpr int kInternalContrastWindow = 3;

// The internal contrast of class k as homogeneity; a class without pixels counts 0 and is marked in the verdict
// (the surface reports it).
double ClassInternalContrast(const korvane::ClassGrid& classes, const ImageGris& labelImage, int k, const int* pixels,
                             int count, korvane::ClassVerdict& verdict) {
  verdict.contrastWithoutPixels = count <= 0;
  if (count <= 0) return 0.0;
  return korvane::InternalContrast(classes, labelImage, k, pixels, count, kInternalContrastWindow);
}

// Fewer windows than this per band are not worth a thread.
constexpr int kWindowsPerBand = 64;

// Fills windowTable[k] from the accepted windows; returns their number and the mean diagonal sum over all
// windows and directions (0 without window). The four matrices of a window are those of Matrice_Cooc_Fenetre,
// counted by sliding from the previous window of the row. Windows are independent: consecutive bands of them are
// described on the library's threads, each band with counts of its own; the diagonal sums are then added in
// window order, so the result does not depend on the number of threads.
int DescribeWindows(int k, int a, const korvane::ClassGrid& classes, const ImageGris& labelImage,
                    const std::vector<korvane::WindowPosition>& windows, double** table, const int* levelTable, int n,
                    double& uniformity) {
  const int count = static_cast<int>(windows.size());
  std::vector<double> diagonals(static_cast<size_t>(count) * 4);
  const int bands = std::max(1, std::min(korvane::DefaultThreadCount(), count / kWindowsPerBand));
  korvane::ForEachBand(count, bands, [&](int, int begin, int end) {
    const std::vector<korvane::WindowPosition> band(windows.begin() + begin, windows.begin() + end);
    korvane::WindowAttributes attributes(k, a, classes, labelImage, band, levelTable, n);
    double records[4][kNombreAttributsCooc];
    for (int j = begin; j < end; ++j) {
      attributes.Compute(windows[static_cast<size_t>(j)], records);
      for (int d = 0; d < 4; ++d) {
        for (int c = 0; c < kWindowComponents; ++c) table[j][c] += records[d][c];
        diagonals[static_cast<size_t>(j) * 4 + d] = records[d][kDiagonale];
      }
      for (int c = 0; c < kWindowComponents; ++c) table[j][c] *= 0.25;
    }
  });
  double diagonalSum = 0.0;
  for (const double diagonal : diagonals) diagonalSum += diagonal;
  uniformity = count > 0 ? diagonalSum / (4 * count) : 0.0;
  return count;
}

// Variation of a textured class with j >= 2 windows: standardises them, stores the signature, splits them in
// two clusters and compares the centres' distance with the clusters' mean spreads.
double TexturedVariation(double** windows, int j, double* signature) {
  Standardiser_Vecteurs(windows, kWindowComponents, j);
  for (int c = 0; c < kWindowComponents; ++c) {
    double sum = 0.0;
    for (int w = 0; w < j; ++w) sum += windows[w][c];
    signature[c] = sum / j;
  }
  korvane::MatriceDouble centres(1, 2, 0, kNombreAttributsCooc - 1);
  korvane::VecteurInt labels(0, j - 1);
  korvane::MatriceInt members(1, 2, 0, j);
  korvane::VecteurDouble spreads(1, 2);
  Classification_Nuees_Dynamiques(windows, kWindowComponents, j, labels.get(), 2, centres.get(), 1);
  Listes_Classes(2, labels.get(), j, members.get());
  Distance_Moyenne_Classes(2, windows, kWindowComponents, spreads.get(), members.get(), centres.get());
  const double gap = Distance_Euclidienne(centres[1], centres[2], kWindowComponents) - spreads[1] - spreads[2];
  return gap >= 0.0 ? 1.0 : 0.0;
}

}  // namespace

void Boite_Englobante_Classe(int k, int& minY, int& maxY, int& minX, int& maxX, const int* const* pixelLists, int W,
                             int H, const double* const* statistics) {
  minY = minX = W * H;
  maxY = maxX = 0;
  const int count = static_cast<int>(statistics[1][k]);
  for (int e = 0; e < count; ++e) {
    const int v = pixelLists[k][e];
    const int x = v % W;
    const int y = v / W;
    if (x < minX) minX = x;
    if (x > maxX) maxX = x;
    if (y < minY) minY = y;
    if (y > maxY) maxY = y;
  }
}

korvane::ClassVerdict korvane::AnalyseClassOfGrid(int k, int a, const ClassGrid& classes, const ImageGris& labelImage,
                                                  const int* const* pixelLists, const WindowRowsFor& windowRows,
                                                  int* windowCounts, double** signatures, const int* levelTable, int n,
                                                  double** statistics, int* texturedFlags, int homogeneityMode,
                                                  bool textured) {
  korvane::RequireWindowInsideImage("Analyser_Classe", a, classes.width, classes.height);
  const int W = classes.width;
  const int H = classes.height;
  const std::vector<korvane::WindowPosition> windows =
      korvane::AcceptedWindows(k, a, classes, pixelLists, W, H, statistics);
  double** table = windowRows(static_cast<int>(windows.size()));
  ClassVerdict verdict;
  const int j = DescribeWindows(k, a, classes, labelImage, windows, table, levelTable, n, verdict.uniformity);
  windowCounts[k] = j;
  verdict.windows = j;
  verdict.pixels = static_cast<int>(statistics[1][k]);
  verdict.textured = textured;
  texturedFlags[k] = verdict.textured ? 1 : 0;
  if (!verdict.textured) {
    statistics[4][k] = homogeneityMode == 0
                           ? std::sqrt(statistics[3][k]) * kInverseHalfRange
                           : ClassInternalContrast(classes, labelImage, k, pixelLists[k], verdict.pixels, verdict);
  } else {
    statistics[4][k] = j <= 1 ? 1.0 : TexturedVariation(table, j, signatures[k]);
  }
  verdict.intra = statistics[4][k];
  return verdict;
}

korvane::ClassVerdict korvane::AnalyseClass(int k, int a, const ImageGris& classImage, const ImageGris& originalImage,
                                            const ImageGris& labelImage, const int* const* pixelLists,
                                            double*** windowTable, int* windowCounts, double** signatures,
                                            const int* levelTable, int n, double** statistics, int* texturedFlags,
                                            int homogeneityMode) {
  korvane::RequireWindowInsideImage("Analyser_Classe", a, classImage);
  // The uniformity test refuses a class without pixels before anything is written.
  const bool textured = Test_Uniformite_Classe(originalImage, classImage, k) != 1.0;
  const std::vector<int32_t> classes = ClassNumbersOf(classImage);
  return AnalyseClassOfGrid(
      k, a, ClassGrid{classes.data(), classImage.GetLargeur(), classImage.GetHauteur()}, labelImage, pixelLists,
      [&](int) { return windowTable[k]; }, windowCounts, signatures, levelTable, n, statistics, texturedFlags,
      homogeneityMode, textured);
}

std::vector<korvane::ClassVerdict> korvane::AnalyseClasses(int a, double*** windowTable, int* windowCounts,
                                                           int* texturedFlags, int** pixelLists, int K,
                                                           const ImageGris& classImage, const ImageGris& originalImage,
                                                           const ImageGris& labelImage, const int* levelTable, int n,
                                                           double** statistics, double** signatures,
                                                           int homogeneityMode) {
  korvane::RequireWindowInsideImage("Analyser_Classes", a, classImage);
  Listes_Pixels_Classes(classImage, pixelLists, K);
  const std::vector<int32_t> classes = ClassNumbersOf(classImage);
  const ClassGrid grid{classes.data(), classImage.GetLargeur(), classImage.GetHauteur()};
  std::vector<ClassVerdict> verdicts;
  verdicts.reserve(K > 0 ? static_cast<size_t>(K) : 0);
  for (int k = 0; k < K; ++k) {
    const bool textured = Test_Uniformite_Classe(originalImage, classImage, k) != 1.0;
    verdicts.push_back(AnalyseClassOfGrid(
        k, a, grid, labelImage, pixelLists, [&](int) { return windowTable[k]; }, windowCounts, signatures, levelTable,
        n, statistics, texturedFlags, homogeneityMode, textured));
  }
  return verdicts;
}
