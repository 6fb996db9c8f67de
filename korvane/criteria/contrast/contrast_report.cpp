/*
 * Evaluates the contrast criterion on labels and grey levels held by the caller, and builds the
 * report's optional parts. The labels are ranked once into a column-major working map and the grey
 * levels are copied column-wise once. The strip scorer fills tallies, scores and maps only through
 * the pointers set in StripOutputs. The region table and the padded label map are then built from
 * the same ranking. EvaluateContrast wraps this in a core call that requires data for both inputs
 * and turns allocation failures into the padded-memory refusal.
 */
#include <algorithm>

#include <korvane/base/core_entry.h>
#include <korvane/base/parallel_bands.h>
#include <korvane/criteria/contrast/column_layout.h>
#include <korvane/criteria/contrast/contrast_report.h>
#include <korvane/criteria/contrast/korvane_core.h>
#include <korvane/criteria/contrast/label_ranking.h>
#include <korvane/criteria/contrast/strip_score.h>

namespace korvane {
namespace {

// Entry j is renumbered label j: values[j] gives back the caller's label, and the tallies and
// scores are indexed by the same j.
std::vector<ContrastRegion> RegionTable(const RankedLabels& ranked, const RegionTallies& tallies,
                                        const RegionScores& scores) {
  std::vector<ContrastRegion> table(ranked.values.size());
  for (size_t j = 0; j < table.size(); ++j) {
    table[j] = ContrastRegion{ranked.values[j],   tallies.size[j],    tallies.boundary[j], tallies.maxGrey[j],
                              scores.internal[j], scores.external[j], scores.score[j]};
  }
  return table;
}

void FillPaddedLabels(const RankedLabels& ranked, int W, int H, int w, ContrastReport& report) {
  const PaddedSize padded = PaddedSizeFor(W, H, w);
  // The same r is passed for both axes. For w = 5, r = 2 and the padded map is W + 4 wide. For w =
  // 4, r = 1 while the map is W + 3 wide.
  const size_t r = static_cast<size_t>((w - 1) / 2);
  report.paddedWidth = static_cast<int>(padded.width);
  report.paddedHeight = static_cast<int>(padded.height);
  // Filled with 0 first, so every cell that ColumnsToRows does not write keeps renumbered label 0.
  report.paddedLabels.assign(static_cast<size_t>(padded.width) * static_cast<size_t>(padded.height), 0);
  ranked.Visit([&](const auto* columns) {
    ColumnsToRows(columns, W, H, report.paddedLabels.data(), static_cast<size_t>(padded.width), r, r);
  });
}

template <typename T>
ContrastReport Evaluate(const uint8_t* grey, ptrdiff_t greyStride, const T* labels, ptrdiff_t labelStride, int W, int H,
                        int w, const ContrastOptions& options) {
  const int threads = UsefulThreads(W, H, ResolveThreadCount(options.threads));
  // After this ranking and the grey copy below, the caller's arrays are not read again.
  const RankedLabels ranked = RankLabels(labels, labelStride, W, H, threads);
  const int K = ranked.count();
  // The grey levels are read once, into the working map.
  LargeBuffer<uint8_t> greyColumns(static_cast<size_t>(W) * static_cast<size_t>(H));
  // Row y is found through greyStride, so the grey rows may be longer than W.
  BytesToColumns([grey, greyStride](int y) { return grey + static_cast<ptrdiff_t>(y) * greyStride; }, W, H,
                 greyColumns.data(), threads);
  ContrastReport report;
  RegionTallies tallies;
  RegionScores scores;
  StripOutputs outputs;
  // Without options.regions the scorer is not handed the tallies or scores, and RegionTable is not
  // built from them.
  if (options.regions) {
    outputs.tallies = &tallies;
    outputs.scores = &scores;
  }
  if (options.maps) {
    // The maps are sized before scoring, so the scorer writes one byte per pixel directly into the
    // report's vectors.
    const size_t pixels = static_cast<size_t>(W) * static_cast<size_t>(H);
    report.internalMap.resize(pixels);
    report.externalMap.resize(pixels);
    outputs.internalMap = report.internalMap.data();
    outputs.externalMap = report.externalMap.data();
  }
  // Whatever options are set, the value comes from this single KorvaneByStrips call, which keeps
  // ContrastDetails and Contrast equal.
  report.value = ranked.Visit(
      [&](const auto* columns) { return KorvaneByStrips(columns, greyColumns.data(), W, H, w, K, threads, outputs); });
  if (options.regions) report.regions = RegionTable(ranked, tallies, scores);
  if (options.labelMap) FillPaddedLabels(ranked, W, H, w, report);
  return report;
}

}  // namespace

// RequireData runs before EvaluateWithinMemory, so missing data is refused before the size and
// window checks.
#define KORVANE_EVALUATE_CONTRAST(T)                                                                                  \
  ContrastReport EvaluateContrast(const uint8_t* grey, ptrdiff_t greyStride, const T* labels, ptrdiff_t labelStride,  \
                                  int W, int H, int w, const ContrastOptions& options) {                              \
    return RunCoreCall("EvaluateContrast", [&] {                                                                      \
      RequireData("EvaluateContrast", "grey", grey, W, H);                                                            \
      RequireData("EvaluateContrast", "labels", labels, W, H);                                                        \
      return EvaluateWithinMemory(W, H, w,                                                                            \
                                  [&] { return Evaluate(grey, greyStride, labels, labelStride, W, H, w, options); }); \
    });                                                                                                               \
  }
KORVANE_FOR_EACH_LABEL_TYPE(KORVANE_EVALUATE_CONTRAST)
#undef KORVANE_EVALUATE_CONTRAST

}  // namespace korvane
