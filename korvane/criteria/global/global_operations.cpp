/*
 * Public entry points, each run under a CoreCall named after it. They list an image's distinct
 * levels, compute the attributes of one co-occurrence matrix, count the co-occurrence of one
 * window, and test a class for uniformity. The templated global criterion ranks classes of any
 * label type instead of renumbering an image, fills rows 0 and 1 of a table sized to the class
 * count, and hands over to AnalyseRankedClasses.
 */
#include <vector>

#include <korvane/base/core_call.h>
#include <korvane/base/thread_count.h>
#include <korvane/criteria/global/class_ranking.h>
#include <korvane/criteria/global/class_tables.h>
#include <korvane/criteria/global/class_windows.h>
#include <korvane/criteria/global/global_operations.h>
#include <korvane/criteria/global/pooled_cooccurrence.h>
#include <korvane/criteria/global/window_cooccurrence.h>
#include <korvane/image/image_views.h>
#include <korvane/numeric/owned_arrays.h>

namespace korvane {
std::vector<int> DistinctLevels(GreyView view) {
  const CoreCall call("DistinctLevels");
  uint8_t present[256] = {};
  int found = 0;
  // Scanning stops after the first row in which all 256 levels have been seen.
  for (int y = 0; y < view.height && found < 256; ++y) {
    const uint8_t* row = view.Row(y);
    for (int x = 0; x < view.width; ++x) {
      // A level is counted only on its first sighting.
      found += present[row[x]] == 0 ? 1 : 0;
      present[row[x]] = 1;
    }
  }
  std::vector<int> levels;
  // Levels are collected in increasing order.
  for (int v = 0; v < 256; ++v) {
    if (present[v] != 0) levels.push_back(v);
  }
  return levels;
}

CooccurrenceFeatures CooccurrenceAttributes(const double* matrix, int n) {
  const CoreCall call("CooccurrenceAttributes");
  // The row pointers view a row-major n x n matrix; a non-positive n gives no rows.
  std::vector<const double*> rows(static_cast<size_t>(n > 0 ? n : 0));
  for (int i = 0; i < n; ++i) rows[i] = matrix + static_cast<size_t>(i) * static_cast<size_t>(n);
  CooccurrenceFeatures out{};
  Attributs_Cooc(rows.data(), n, out.data());
  return out;
}

WindowCooccurrenceReport WindowCooccurrence(GreyView levels, GreyView classes, int classNumber, int x0, int y0,
                                            int size, int angle, int distance) {
  const CoreCall call("WindowCooccurrence");
  // Without a level table, the table is built from the levels image's distinct levels.
  return WindowCooccurrence(levels, classes, classNumber, x0, y0, size, angle, distance, DistinctLevels(levels));
}

WindowCooccurrenceReport WindowCooccurrence(GreyView levels, GreyView classes, int classNumber, int x0, int y0,
                                            int size, int angle, int distance, const std::vector<int>& levelTable) {
  const CoreCall call("WindowCooccurrence");
  WindowCooccurrenceReport report;
  report.pairs = CountWindowCooccurrence(levels, classes, WindowRequest{classNumber, x0, y0, size, angle, distance},
                                         levelTable, report.attributes.data());
  return report;
}

bool IsUniformClass(GreyView image, GreyView classes, int classNumber) {
  const CoreCall call("IsUniformClass");
  // The images are copied into ImageGris objects, and the uniformity test's result must equal
  // exactly 1.0.
  return Test_Uniformite_Classe(*CopyToImage(image), *CopyToImage(classes), classNumber) == 1.0;
}

template <typename Label>
GlobalCriterionReport GlobalCriterion(GreyView image, GreyView labels, ImageView<Label> classes, int window,
                                      int homogeneityMode, int threads) {
  const CoreCall call("GlobalCriterion");
  const ScopedThreadCount count(threads);
  // The window is checked before any image is copied.
  RequireWindowInsideImage("Critere_Global", window, classes.width, classes.height);
  const auto labelImage = CopyToImage(labels);
  GlobalCriterionReport report;
  // 257 entries, the same size as the level table of ComputeGlobalCriterion.
  std::vector<int> levelTable(257);
  report.labelLevels = ListLevels(levelTable.data(), *labelImage);
  const RankedClasses ranked = RankClasses(classes);
  report.classCount = ranked.count();
  if (report.classCount < 2) return report;
  const int K = report.classCount;
  // The table has K columns here rather than 257.
  MatriceDouble statistics(0, 5, 0, K - 1);
  for (int k = 0; k < K; ++k) {
    // Only rows 0 and 1 are set here; the analysis fills rows 2 to 5.
    statistics[0][k] = static_cast<double>(ranked.values[static_cast<size_t>(k)]);
    statistics[1][k] = static_cast<double>(ranked.sizes[static_cast<size_t>(k)]);
  }
  AnalyseRankedClasses(*CopyToImage(image), *labelImage, ranked.grid(), window, homogeneityMode, K, statistics.get(),
                       ranked.values, levelTable.data(), report.labelLevels, report);
  return report;
}

#define KORVANE_GLOBAL_CRITERION(Label) \
  template GlobalCriterionReport GlobalCriterion<Label>(GreyView, GreyView, ImageView<Label>, int, int, int);
KORVANE_FOR_EACH_LABEL_TYPE(KORVANE_GLOBAL_CRITERION)
#undef KORVANE_GLOBAL_CRITERION

}  // namespace korvane
