#include <cmath>
#include <vector>

#include <korvane/clustering/clustering.h>
#include <korvane/criteria/global/class_analysis.h>
#include <korvane/criteria/global/class_numbering.h>
#include <korvane/criteria/global/class_tables.h>
#include <korvane/criteria/global/class_verdicts.h>
#include <korvane/criteria/global/class_windows.h>
#include <korvane/criteria/global/global_criterion.h>
#include <korvane/criteria/global/global_terms.h>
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
  switch (texturedFlags[k] + texturedFlags[l]) {
    case 1:
      return 1.0;
    case 0:
      return std::fabs(statistics[2][k] - statistics[2][l]) * kInverseGreyRange;
    default: {
      if (windowCounts[k] < 2) return 0.0;
      const double norms = Norme_Euclidienne(signatures[k], kSignatureComponents) +
                           Norme_Euclidienne(signatures[l], kSignatureComponents);
      if (norms == 0.0) return 0.0;
      return Distance_Euclidienne(signatures[k], signatures[l], kSignatureComponents) / norms;
    }
  }
}

// Sizes the window table to the windows each class will accept.
std::vector<int> WindowCapacities(int K, int a, const ImageGris& classImage, int** pixelLists, double** statistics) {
  const int W = classImage.GetLargeur();
  const int H = classImage.GetHauteur();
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

// The class table and verdicts of a finished analysis.
void FillReport(korvane::GlobalCriterionReport& report, int K, const double* const* statistics,
                const std::vector<korvane::ClassVerdict>& verdicts, const korvane::GlobalTerms& terms) {
  report.value = terms.value;
  report.inter = terms.inter;
  report.intra = terms.intra;
  report.classes.resize(K);
  for (int k = 0; k < K; ++k) {
    const korvane::ClassVerdict& verdict = verdicts[k];
    report.classes[k] = korvane::GlobalClassReport{static_cast<int>(statistics[0][k]),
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

void Analyse(const ImageGris& originalImage, const ImageGris& labelImage, const ImageGris& classImage, int a,
             int homogeneityMode, int K, double** statistics, const int* levelTable, int n,
             korvane::GlobalCriterionReport& report) {
  const int W = classImage.GetLargeur();
  const int H = classImage.GetHauteur();
  PixelLists pixelLists(K, statistics);
  korvane::WindowTable windowTable(WindowCapacities(K, a, classImage, pixelLists.get(), statistics));
  korvane::VecteurInt windowCounts(0, K - 1);
  korvane::VecteurInt texturedFlags(0, K - 1);
  korvane::MatriceDouble signatures(0, K - 1, 0, kNombreAttributsCooc - 1);
  Statistiques_Classes(statistics, K, classImage, originalImage);
  const std::vector<korvane::ClassVerdict> verdicts = korvane::AnalyseClasses(
      a, windowTable.get(), windowCounts.get(), texturedFlags.get(), pixelLists.get(), K, classImage, originalImage,
      labelImage, levelTable, n, statistics, signatures.get(), homogeneityMode);
  const korvane::GlobalTerms terms = korvane::ClassDisparities(K, statistics, texturedFlags.get(), pixelLists.get(), W,
                                                               H, classImage, signatures.get(), windowCounts.get());
  FillReport(report, K, statistics, verdicts, terms);
}

}  // namespace

int Classes_Voisines(int k, const int* const* pixelLists, const double* const* statistics, int W, int H,
                     const ImageGris& classImage, int K, int* neighboursOut) {
  static const int kOffsets[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
  const int count = static_cast<int>(statistics[1][k]);
  int m = 0;
  for (const auto& offset : kOffsets) {
    for (int e = 0; e < count; ++e) {
      const int v = pixelLists[k][e];
      const int x = v % W + offset[0];
      const int y = v / W + offset[1];
      if (x < 0 || x >= W || y < 0 || y >= H) continue;
      const int c = classImage.GetPixel(x, y);
      if (c == k || c >= K) continue;
      bool known = false;
      for (int i = 0; i < m && !known; ++i) known = neighboursOut[i] == c;
      if (!known) neighboursOut[m++] = c;
    }
  }
  return m;
}

korvane::GlobalTerms korvane::ClassDisparities(int K, double** statistics, const int* texturedFlags,
                                               const int* const* pixelLists, int W, int H, const ImageGris& classImage,
                                               double* const* signatures, const int* windowCounts) {
  double inter = 0.0;
  double intra = 0.0;
  int total = 0;
  std::vector<int> neighbours(K > 0 ? K : 1, 0);
  for (int k = 0; k < K; ++k) {
    const int m = Classes_Voisines(k, pixelLists, statistics, W, H, classImage, K, neighbours.data());
    double sum = 0.0;
    for (int i = 0; i < m; ++i) {
      sum += PairDisparity(k, neighbours[i], statistics, texturedFlags, signatures, windowCounts);
    }
    statistics[5][k] = m == 0 ? 0.0 : sum / m;
    const double size = statistics[1][k];
    inter += statistics[5][k] * size;
    total = static_cast<int>(total + size);
    intra += statistics[4][k] * size;
  }
  if (total != 0) {
    inter = inter * (1.0 / total);
    intra = intra * (1.0 / total);
  }
  return GlobalTerms{inter, intra, ((inter - intra) + 1) * 0.5};
}

korvane::GlobalCriterionReport korvane::ComputeGlobalCriterion(const ImageGris& originalImage,
                                                               const ImageGris& labelImage, ImageGris& classImage,
                                                               int a, int homogeneityMode) {
  korvane::RequireWindowInsideImage("Critere_Global", a, classImage);
  korvane::VecteurInt levelTable(0, 256);
  korvane::MatriceDouble statistics(0, 5, 0, 256);
  GlobalCriterionReport report;
  report.labelLevels = ListLevels(levelTable.get(), labelImage);
  report.classCount = RenumberClasses(statistics.get(), classImage);
  if (report.classCount < 2) return report;
  Analyse(originalImage, labelImage, classImage, a, homogeneityMode, report.classCount, statistics.get(),
          levelTable.get(), report.labelLevels, report);
  return report;
}
