/*
 * Scores a segmentation without a reference image: each class gets a mean disparity to the classes
 * met at its diagonal neighbours and an intra-class term, and both are weighted by class size into
 * G = ((inter - intra) + 1) / 2. EvaluateGlobalCriterion checks the window size, lists the label
 * levels and renumbers the classes, then hands two or more classes to Analyse. Analyse sizes the
 * pixel lists and window table, gathers the class statistics, runs the texture analysis and calls
 * Critere_Global_Classes. FillReport copies the statistics table (rows 0 to 5: level, size, mean,
 * variance, intra term, disparity) into the returned report.
 */
#include <cmath>
#include <iostream>
#include <vector>

#include <korvane/base/console.h>
#include <korvane/clustering/clustering.h>
#include <korvane/criteria/global/class_analysis.h>
#include <korvane/criteria/global/class_tables.h>
#include <korvane/criteria/global/class_windows.h>
#include <korvane/criteria/global/global_criterion.h>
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
  // The sum of the two flags picks the case: 1 is a textured class beside a uniform one, 0 is two
  // uniform ones, and anything higher is two textured ones.
  switch (texturedFlags[k] + texturedFlags[l]) {
    case 1:
      return 1.0;
    case 0:
      // Uses the difference of the class means (row 2) scaled to 0..1; means 100 and 151 give
      // 51/255 = 0.2.
      return std::fabs(statistics[2][k] - statistics[2][l]) * kInverseGreyRange;
    default: {
      // Only class k's window count is checked here, so the result can differ with the order of
      // the pair.
      if (windowCounts[k] < 2) return 0.0;
      const double norms = Norme_Euclidienne(signatures[k], kSignatureComponents) +
                           Norme_Euclidienne(signatures[l], kSignatureComponents);
      // The norms are non-negative, so a zero sum means both signatures are zero vectors;
      // returning early avoids dividing by zero.
      if (norms == 0.0) return 0.0;
      return Distance_Euclidienne(signatures[k], signatures[l], kSignatureComponents) / norms;
    }
  }
}

// Sizes the window table to the windows each class will accept.
std::vector<int> WindowCapacities(int K, int a, const ImageGris& classImage, int** pixelLists, double** statistics) {
  const int W = classImage.GetLargeur();
  const int H = classImage.GetHauteur();
  // Fills the pixel lists before any window is counted, because AcceptedWindows reads them.
  Listes_Pixels_Classes(classImage, pixelLists, K);
  std::vector<int> capacities(K, 0);
  for (int k = 0; k < K; ++k) {
    capacities[k] = static_cast<int>(korvane::AcceptedWindows(k, a, classImage, pixelLists, W, H, statistics).size());
  }
  return capacities;
}

// Class pixel lists, row k sized to the class's pixel count (row K, always empty, kept for the table's shape).
class PixelLists {
 public:
  // Row k is sized from the class's pixel count in statistics row 1, so that row must already hold
  // the counts. pointers_ keeps stable raw pointers into rows_ for the int** interface, valid
  // while this object lives.
  PixelLists(int K, const double* const* statistics) : rows_(K + 1), pointers_(K + 1) {
    for (int k = 0; k <= K; ++k) {
      rows_[k].assign(k < K ? static_cast<size_t>(statistics[1][k]) : 0, 0);
      pointers_[k] = rows_[k].data();
    }
  }
  int** get() { return pointers_.data(); }

 private:
  std::vector<std::vector<int>> rows_;
  std::vector<int*> pointers_;
};

// The class table and verdicts of a finished analysis, and the global terms as Critere_Global_Classes forms them.
void FillReport(korvane::GlobalCriterionReport& report, int K, const double* const* statistics,
                const int* texturedFlags, const int* windowCounts, double criterion) {
  report.value = criterion;
  report.classes.resize(K);
  double inter = 0.0;
  double intra = 0.0;
  int total = 0;
  for (int k = 0; k < K; ++k) {
    report.classes[k] = korvane::GlobalClassReport{static_cast<int>(statistics[0][k]),
                                                   statistics[1][k],
                                                   statistics[2][k],
                                                   statistics[3][k],
                                                   texturedFlags[k] != 0,
                                                   windowCounts[k],
                                                   statistics[4][k],
                                                   statistics[5][k]};
    // Weights each class by its pixel count, the same way Critere_Global_Classes does, so
    // report.inter and report.intra match the printed terms.
    inter += statistics[5][k] * statistics[1][k];
    total = static_cast<int>(total + statistics[1][k]);
    intra += statistics[4][k] * statistics[1][k];
  }
  // With no pixels at all, both terms stay 0 instead of dividing by zero.
  if (total != 0) {
    inter = inter * (1.0 / total);
    intra = intra * (1.0 / total);
  }
  report.inter = inter;
  report.intra = intra;
}

void Analyse(const ImageGris& originalImage, const ImageGris& labelImage, const ImageGris& classImage, int a,
             int homogeneityMode, unsigned char verbose, int K, double** statistics, const int* levelTable, int n,
             korvane::GlobalCriterionReport& report) {
  const int W = classImage.GetLargeur();
  const int H = classImage.GetHauteur();
  // The pixel lists and window table are built before Statistiques_Classes, and they must outlive
  // both analysis calls, which write through their raw pointers.
  PixelLists pixelLists(K, statistics);
  korvane::WindowTable windowTable(WindowCapacities(K, a, classImage, pixelLists.get(), statistics));
  korvane::VecteurInt windowCounts(0, K - 1);
  korvane::VecteurInt texturedFlags(0, K - 1);
  korvane::MatriceDouble signatures(0, K - 1, 0, kNombreAttributsCooc - 1);
  Statistiques_Classes(statistics, K, classImage, originalImage);
  Analyser_Classes(a, windowTable.get(), windowCounts.get(), texturedFlags.get(), pixelLists.get(), K, W, classImage,
                   originalImage, labelImage, levelTable, n, statistics, signatures.get(), homogeneityMode, verbose);
  double criterion = 0.0;
  Critere_Global_Classes(K, statistics, texturedFlags.get(), pixelLists.get(), W, H, classImage, signatures.get(),
                         criterion, windowCounts.get(), windowTable.get(), verbose);
  FillReport(report, K, statistics, texturedFlags.get(), windowCounts.get(), criterion);
}

}  // namespace

int Classes_Voisines(int k, const int* const* pixelLists, const double* const* statistics, int W, int H,
                     const ImageGris& classImage, int K, int* neighboursOut) {
  // Only the four diagonal offsets are tried; a class touching k only horizontally or vertically
  // is not counted as a neighbour.
  static const int kOffsets[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
  const int count = static_cast<int>(statistics[1][k]);
  int m = 0;
  // The offsets form the outer loop, so neighbours are listed in the order of discovery per
  // offset, not per pixel.
  for (const auto& offset : kOffsets) {
    for (int e = 0; e < count; ++e) {
      const int v = pixelLists[k][e];
      const int x = v % W + offset[0];
      const int y = v / W + offset[1];
      if (x < 0 || x >= W || y < 0 || y >= H) continue;
      const int c = classImage.GetPixel(x, y);
      // Skips class k itself and any value not below K, so only renumbered classes are collected
      // and at most K - 1 are written.
      if (c == k || c >= K) continue;
      bool known = false;
      // A linear search keeps the entries distinct, at a cost of O(m) per diagonal pixel.
      for (int i = 0; i < m && !known; ++i) known = neighboursOut[i] == c;
      if (!known) neighboursOut[m++] = c;
    }
  }
  return m;
}

void Critere_Global_Classes(int K, double** statistics, const int* texturedFlags, const int* const* pixelLists, int W,
                            int H, const ImageGris& classImage, double* const* signatures, double& criterionOut,
                            const int* windowCounts, double*** windowTable, unsigned char verbose) {
  (void)windowTable;  // the disparities use the signatures drawn from it
  if (verbose == 1) {
    korvane::ReportOut() << ">>>>>>>> Calcul des variances inter-classes" << std::endl;
  } else {
    korvane::ReportOut() << "." << std::flush;
  }
  double inter = 0.0;
  double intra = 0.0;
  int total = 0;
  // Holds at least one entry, so data() stays usable even when K is 0.
  std::vector<int> neighbours(K > 0 ? K : 1, 0);
  for (int k = 0; k < K; ++k) {
    const int m = Classes_Voisines(k, pixelLists, statistics, W, H, classImage, K, neighbours.data());
    double sum = 0.0;
    for (int i = 0; i < m; ++i) {
      sum += PairDisparity(k, neighbours[i], statistics, texturedFlags, signatures, windowCounts);
    }
    // Stores the mean over the neighbours, not the sum; a class with no diagonal neighbour gets 0.
    statistics[5][k] = m == 0 ? 0.0 : sum / m;
    const double size = statistics[1][k];
    inter += statistics[5][k] * size;
    // The running total is cast back to int at each step, so fractional sizes are dropped.
    total = static_cast<int>(total + size);
    intra += statistics[4][k] * size;
    if (verbose == 1) {
      korvane::ReportOut() << "Homogeneite interclasse Cooccurrence region" << k << " : " << statistics[5][k]
                           << std::endl;
    } else {
      korvane::ReportOut() << "." << std::flush;
    }
  }
  if (total != 0) {
    inter = inter * (1.0 / total);
    intra = intra * (1.0 / total);
  }
  // Maps inter - intra from -1..1 to 0..1; inter 0.4 and intra 0.2 give (0.2 + 1) / 2 = 0.6.
  const double criterion = ((inter - intra) + 1) * 0.5;
  criterionOut = criterion;
  if (verbose == 1) {
    korvane::ReportOut() << std::endl << ">>>>>>>> Variance intra-classes globale : " << intra << std::endl;
    korvane::ReportOut() << std::endl << ">>>>>>>> Variance inter-classes globale : " << inter << std::endl;
    korvane::ReportOut() << std::endl << ">>>>>>>> Critere global : " << criterion << std::endl;
  } else {
    korvane::ReportOut() << "." << std::endl << criterion << std::endl;
  }
}

korvane::GlobalCriterionReport korvane::EvaluateGlobalCriterion(const ImageGris& originalImage,
                                                                const ImageGris& labelImage, ImageGris& classImage,
                                                                int a, int homogeneityMode, unsigned char verbose) {
  // Runs first, so an oversized window is refused before anything is printed.
  korvane::RequireWindowInsideImage("Critere_Global", a, classImage);
  korvane::UseConsoleDigits();
  // levelTable holds indices 0..256 and statistics has 6 rows of 257 columns, which bounds the
  // class count that fits.
  korvane::VecteurInt levelTable(0, 256);
  korvane::MatriceDouble statistics(0, 5, 0, 256);
  int n = 0;
  int K = 0;
  GlobalCriterionReport report;
  Lister_Niveaux(levelTable.get(), labelImage, n, verbose);
  Renumeroter_Classes(statistics.get(), classImage, K, verbose);
  // With fewer than two classes, the report keeps value 0 and an empty class list.
  if (K < 2) {
    korvane::ReportOut() << "Critere global : " << 0 << std::endl;
    return report;
  }
  Analyse(originalImage, labelImage, classImage, a, homogeneityMode, verbose, K, statistics.get(), levelTable.get(), n,
          report);
  return report;
}

void Critere_Global(std::unique_ptr<ImageGris> originalImage, std::unique_ptr<ImageGris> labelImage,
                    std::unique_ptr<ImageGris> classImage, int a, int homogeneityMode, unsigned char verbose) {
  // The three images are owned by this call's parameters and freed when it returns; the returned
  // report is discarded.
  korvane::EvaluateGlobalCriterion(*originalImage, *labelImage, *classImage, a, homogeneityMode, verbose);
}
