/*
 * Computes the global criterion of a segmentation. The class analysis builds the class pixel
 * lists, fills rows 2 and 3 of the statistics table with class means and variances, and runs the
 * uniformity test on each class. AnalyseClassOfGrid then examines each class, filling window
 * counts, signatures, textured flags and row 4. Disparities follows, writing row 5 from each
 * class's diagonal neighbours and weighting both rows by pixel counts into the inter and intra
 * terms. FillReport copies the table and verdicts out. The statistics table is shared by every
 * step, so these steps must run in this order.
 */
#include <cmath>
#include <cstdint>
#include <vector>

#include <korvane/clustering/clustering.h>
#include <korvane/criteria/global/class_analysis.h>
#include <korvane/criteria/global/class_tables.h>
#include <korvane/criteria/global/class_windows.h>
#include <korvane/criteria/global/global_criterion.h>
#include <korvane/criteria/global/pooled_cooccurrence.h>
#include <korvane/criteria/shared/class_grid.h>
#include <korvane/criteria/shared/cooccurrence_attributes.h>
#include <korvane/criteria/shared/image_statistics.h>
#include <korvane/numeric/owned_arrays.h>

namespace {

// Components of a texture signature.
constexpr int kSignatureComponents = 13;
// 1 / 255: a difference of class means over the grey range.
constexpr double kInverseGreyRange = 0.00392156862745098;

// Disparity between class k and its neighbour l.
double PairDisparity(int k, int l, const double* const* statistics, const int* texturedFlags,
                     const double* const* signatures, const int* windowCounts) {
  // A flag sum of 1 means one class is textured and the other uniform; 0 means both are uniform;
  // any other sum compares texture signatures.
  switch (texturedFlags[k] + texturedFlags[l]) {
    case 1:
      return 1.0;
    case 0:
      // Class means 100 and 151 give 51 / 255 = 0.2.
      return std::fabs(statistics[2][k] - statistics[2][l]) * kInverseGreyRange;
    default: {
      // Only class k's window count is checked; l's is not.
      if (windowCounts[k] < 2) return 0.0;
      const double norms = Norme_Euclidienne(signatures[k], kSignatureComponents) +
                           Norme_Euclidienne(signatures[l], kSignatureComponents);
      if (norms == 0.0) return 0.0;
      // By the triangle inequality the distance never exceeds the sum of the norms, so the result
      // lies in [0, 1].
      return Distance_Euclidienne(signatures[k], signatures[l], kSignatureComponents) / norms;
    }
  }
}

// The class table and verdicts of a finished analysis.
void FillReport(korvane::GlobalCriterionReport& report, int K, const double* const* statistics,
                const std::vector<int64_t>& values, const std::vector<korvane::ClassVerdict>& verdicts,
                const korvane::GlobalTerms& terms) {
  report.value = terms.value;
  report.inter = terms.inter;
  report.intra = terms.intra;
  report.classes.resize(K);
  for (int k = 0; k < K; ++k) {
    const korvane::ClassVerdict& verdict = verdicts[k];
    report.classes[k] = korvane::GlobalClassReport{values[static_cast<size_t>(k)],
                                                   statistics[1][k],
                                                   statistics[2][k],
                                                   statistics[3][k],
                                                   verdict.textured,
                                                   verdict.windows,
                                                   statistics[4][k],
                                                   statistics[5][k],
                                                   verdict.uniformity};
  }
}

// The classes of classImage over W x H pixels (the pixel lists' width and height), read through GetPixel.
std::vector<int32_t> ClassesOver(const ImageGris& classImage, int W, int H) {
  // A negative W or H gives an empty vector and the loops do not run.
  std::vector<int32_t> classes(static_cast<size_t>(W > 0 ? W : 0) * static_cast<size_t>(H > 0 ? H : 0));
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) classes[static_cast<size_t>(y) * W + x] = classImage.GetPixel(x, y);
  }
  return classes;
}

// Neighbour classes of class k (see Classes_Voisines); seen[c] == k marks the classes already found.
int NeighbourClasses(int k, const int* const* pixelLists, const double* const* statistics,
                     const korvane::ClassGrid& grid, int K, int* neighboursOut, std::vector<int>& seen) {
  // Only the four diagonal offsets are examined.
  static const int kOffsets[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
  const int W = grid.width;
  const int H = grid.height;
  // The list length is the pixel count in row 1 of the table.
  const int count = static_cast<int>(statistics[1][k]);
  int m = 0;
  for (const auto& offset : kOffsets) {
    for (int e = 0; e < count; ++e) {
      const int v = pixelLists[k][e];
      // A list entry v = y W + x decodes as x = v % W and y = v / W, then the offset is added.
      const int x = v % W + offset[0];
      const int y = v / W + offset[1];
      if (x < 0 || x >= W || y < 0 || y >= H) continue;
      const int c = grid.At(x, y);
      // seen holds the class being examined as its mark, so one vector serves every k without
      // being cleared. Class numbers outside 0..K-1 are skipped.
      if (c == k || c >= K || c < 0 || seen[static_cast<size_t>(c)] == k) continue;
      seen[static_cast<size_t>(c)] = k;
      neighboursOut[m++] = c;
    }
  }
  return m;
}

korvane::GlobalTerms Disparities(int K, double** statistics, const int* texturedFlags, const int* const* pixelLists,
                                 const korvane::ClassGrid& grid, double* const* signatures, const int* windowCounts) {
  double inter = 0.0;
  double intra = 0.0;
  int total = 0;
  // Both vectors hold at least one entry, so data() is usable even when K is 0.
  std::vector<int> neighbours(K > 0 ? K : 1, 0);
  std::vector<int> seen(K > 0 ? K : 1, -1);
  for (int k = 0; k < K; ++k) {
    const int m = NeighbourClasses(k, pixelLists, statistics, grid, K, neighbours.data(), seen);
    double sum = 0.0;
    for (int i = 0; i < m; ++i) {
      sum += PairDisparity(k, neighbours[i], statistics, texturedFlags, signatures, windowCounts);
    }
    // D_k is the mean disparity over the distinct neighbours, or 0 with none.
    statistics[5][k] = m == 0 ? 0.0 : sum / m;
    const double size = statistics[1][k];
    inter += statistics[5][k] * size;
    // The total is kept as an int and truncated at each step, which is exact for whole pixel
    // counts.
    total = static_cast<int>(total + size);
    intra += statistics[4][k] * size;
  }
  // With a zero total the sums stay unscaled.
  if (total != 0) {
    inter = inter * (1.0 / total);
    intra = intra * (1.0 / total);
  }
  // For example, inter 0.6 and intra 0.2 give G = (0.4 + 1) * 0.5 = 0.7.
  return korvane::GlobalTerms{inter, intra, ((inter - intra) + 1) * 0.5};
}

}  // namespace

void korvane::AnalyseRankedClasses(const ImageGris& originalImage, const ImageGris& labelImage,
                                   const ClassGrid& classes, int a, int homogeneityMode, int K, double** statistics,
                                   const std::vector<int64_t>& values, const int* levelTable, int n,
                                   GlobalCriterionReport& report) {
  // Class sizes come from row 1, which the caller has filled.
  std::vector<int64_t> counts(static_cast<size_t>(K));
  for (int k = 0; k < K; ++k) counts[static_cast<size_t>(k)] = static_cast<int64_t>(statistics[1][k]);
  ClassPixelLists pixelLists(classes, counts);
  ClassWindowRows windowRows;
  korvane::VecteurInt windowCounts(0, K - 1);
  korvane::VecteurInt texturedFlags(0, K - 1);
  korvane::MatriceDouble signatures(0, K - 1, 0, kNombreAttributsCooc - 1);
  // Rows 2 and 3 are filled before any class is analysed; the disparity step later reads row 2 for
  // pairs of uniform classes.
  ClassMeansAndVariances(statistics, K, pixelLists.rows(), classes.width, originalImage);
  std::vector<ClassVerdict> verdicts;
  verdicts.reserve(static_cast<size_t>(K));
  for (int k = 0; k < K; ++k) {
    // A class is textured exactly when the uniformity test rejects it.
    const bool textured =
        !IsUniformClassOf(originalImage, classes, k, pixelLists.rows()[k], static_cast<int>(counts[k]));
    // Every class draws its window rows from the one shared windowRows, so the rows given to one
    // class are reused and overwritten by the next.
    verdicts.push_back(AnalyseClassOfGrid(
        k, a, classes, labelImage, pixelLists.rows(), [&](int count) { return windowRows.Rows(count); },
        windowCounts.get(), signatures.get(), levelTable, n, statistics, texturedFlags.get(), homogeneityMode,
        textured));
  }
  // Disparities runs only after every class has been analysed, because a class's disparity reads
  // its neighbours' flags and signatures.
  const GlobalTerms terms =
      Disparities(K, statistics, texturedFlags.get(), pixelLists.rows(), classes, signatures.get(), windowCounts.get());
  FillReport(report, K, statistics, values, verdicts, terms);
}

int Classes_Voisines(int k, const int* const* pixelLists, const double* const* statistics, int W, int H,
                     const ImageGris& classImage, int K, int* neighboursOut) {
  // The grid is read from classImage over the given W x H, not over the image's own size.
  const std::vector<int32_t> sized = ClassesOver(classImage, W, H);
  // Each call starts with a fresh seen table, so earlier calls do not hide classes.
  std::vector<int> seen(K > 0 ? K : 1, -1);
  return NeighbourClasses(k, pixelLists, statistics, korvane::ClassGrid{sized.data(), W, H}, K, neighboursOut, seen);
}

korvane::GlobalTerms korvane::ClassDisparities(int K, double** statistics, const int* texturedFlags,
                                               const int* const* pixelLists, int W, int H, const ImageGris& classImage,
                                               double* const* signatures, const int* windowCounts) {
  const std::vector<int32_t> sized = ClassesOver(classImage, W, H);
  return Disparities(K, statistics, texturedFlags, pixelLists, ClassGrid{sized.data(), W, H}, signatures, windowCounts);
}

korvane::GlobalCriterionReport korvane::ComputeGlobalCriterion(const ImageGris& originalImage,
                                                               const ImageGris& labelImage, ImageGris& classImage,
                                                               int a, int homogeneityMode) {
  // The window is checked before the class image is renumbered, so a refusal leaves it unchanged.
  korvane::RequireWindowInsideImage("Critere_Global", a, classImage);
  korvane::VecteurInt levelTable(0, 256);
  // 257 columns cover every class count an 8-bit class image can have.
  korvane::MatriceDouble statistics(0, 5, 0, 256);
  GlobalCriterionReport report;
  report.labelLevels = ListLevels(levelTable.get(), labelImage);
  // The class image is renumbered in place, and the statistics table receives the original levels
  // and the pixel counts.
  report.classCount = RenumberClasses(statistics.get(), classImage);
  // With fewer than two classes the report keeps zero terms and an empty class list.
  if (report.classCount < 2) return report;
  // Class numbers are read after renumbering, so they are 0..K-1.
  const std::vector<int32_t> classes = ClassNumbersOf(classImage);
  std::vector<int64_t> values(static_cast<size_t>(report.classCount));
  for (int k = 0; k < report.classCount; ++k) values[static_cast<size_t>(k)] = static_cast<int64_t>(statistics[0][k]);
  AnalyseRankedClasses(originalImage, labelImage,
                       ClassGrid{classes.data(), classImage.GetLargeur(), classImage.GetHauteur()}, a, homogeneityMode,
                       report.classCount, statistics.get(), values, levelTable.get(), report.labelLevels, report);
  return report;
}
