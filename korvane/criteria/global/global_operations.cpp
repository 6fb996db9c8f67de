#include <vector>

#include <korvane/base/core_call.h>
#include <korvane/base/thread_count.h>
#include <korvane/criteria/global/global_operations.h>
#include <korvane/criteria/global/pooled_cooccurrence.h>
#include <korvane/criteria/global/window_cooccurrence.h>
#include <korvane/image/image_views.h>

namespace korvane {
namespace {

// The distinct grey levels of a view in increasing order (the level table of the global evaluation).
std::vector<int> DistinctLevels(GreyView view) {
  bool present[256] = {};
  for (int y = 0; y < view.height; ++y) {
    for (int x = 0; x < view.width; ++x) present[view.Row(y)[x]] = true;
  }
  std::vector<int> levels;
  for (int v = 0; v < 256; ++v) {
    if (present[v]) levels.push_back(v);
  }
  return levels;
}

}  // namespace

CooccurrenceFeatures CooccurrenceAttributes(const double* matrix, int n) {
  const CoreCall call("CooccurrenceAttributes");
  std::vector<const double*> rows(static_cast<size_t>(n > 0 ? n : 0));
  for (int i = 0; i < n; ++i) rows[i] = matrix + static_cast<size_t>(i) * static_cast<size_t>(n);
  CooccurrenceFeatures out{};
  Attributs_Cooc(rows.data(), n, out.data());
  return out;
}

WindowCooccurrenceReport WindowCooccurrence(GreyView levels, GreyView classes, int classNumber, int x0, int y0,
                                            int size, int angle, int distance) {
  const CoreCall call("WindowCooccurrence");
  const auto grey = CopyToImage(levels);
  const auto classImage = CopyToImage(classes);
  const std::vector<int> table = DistinctLevels(levels);
  WindowCooccurrenceReport report;
  Matrice_Cooc_Fenetre(*grey, *classImage, angle, distance, y0, x0, size, 1, classNumber, report.pairs, table.data(),
                       static_cast<int>(table.size()), report.attributes.data());
  return report;
}

bool IsUniformClass(GreyView image, GreyView classes, int classNumber) {
  const CoreCall call("IsUniformClass");
  return Test_Uniformite_Classe(*CopyToImage(image), *CopyToImage(classes), classNumber) == 1.0;
}

GlobalCriterionReport GlobalCriterion(GreyView image, GreyView labels, GreyView classes, int window,
                                      int homogeneityMode, int threads) {
  const CoreCall call("GlobalCriterion");
  const ScopedThreadCount count(threads);
  const auto classImage = CopyToImage(classes);
  return ComputeGlobalCriterion(*CopyToImage(image), *CopyToImage(labels), *classImage, window, homogeneityMode);
}

}  // namespace korvane
