/*
 * Wraps the grouping and multi-thresholding routines so that each grouping's flags become console
 * lines. The results themselves stay in the caller's arrays or image. Both C-style entry points
 * return 0, so a bad radius, an unknown method or an unsettled grouping shows up only in the
 * printed text.
 */
#include <ostream>
#include <vector>

#include <korvane/image/image_gris.h>
#include <korvane/segmentation/histogram_grouping.h>
#include <korvane/surface/console.h>
#include <korvane/surface/multi_thresholding.h>

namespace {

void PrintGrouping(const korvane::HistogramGrouping& grouping) {
  std::ostream& out = korvane::ReportOut();
  // The three flags are tested independently, so one grouping can print up to three lines, always
  // in this order.
  if (grouping.radiusOutOfRange) out << "histoCentroid: valeur de m incorrecte: " << grouping.radius << "\n";
  if (grouping.methodUnknown) out << "histoCentroid: methode non devloppee: " << grouping.method << "\n";
  if (!grouping.settled) out << "thresMlCentroid: groupement non fini!\n";
}

void PrintGroupings(const std::vector<korvane::HistogramGrouping>& groupings) {
  for (const korvane::HistogramGrouping& grouping : groupings) PrintGrouping(grouping);
}

}  // namespace

int histoCentroid(const int* in, int* out, int m, int method) {
  PrintGrouping(korvane::GroupHistogram(in, out, m, method));
  return 0;
}

int thresMlCentroid(const int* h, int* thresholds, int m, int method, int* count, float* modes) {
  PrintGroupings(korvane::MultiLevelThresholds(h, thresholds, m, method, count, modes));
  return 0;
}

void ImageGris::MultiSeuillage(int m) { PrintGroupings(korvane::MultiThresholdImage(*this, m)); }
