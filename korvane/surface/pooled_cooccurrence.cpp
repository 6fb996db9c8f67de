/*
 * Adds console output around the pooled co-occurrence core calls: a warning for a window that is
 * too small, and one "C<L> " tag per class.
 */
#include <ostream>
#include <vector>

#include <korvane/surface/console.h>
#include <korvane/surface/pooled_cooccurrence.h>

int Carte_Uniformite(const ImageGris& image, const char* path, int size) {
  // size / 2 is at most 0 for any size below 2, negatives included; the warning does not stop the
  // map from being written.
  if (size / 2 <= 0) korvane::ReportErr() << "erreur" << std::flush;
  return korvane::UniformityMap(image, size)->WriteBmp(path);
}

double Attribut_Cooc_Regions(const ImageGris& image, int number, ImageGris& classImage) {
  const std::vector<double> values = korvane::ClassPooledAttributes(image, number, classImage);
  for (size_t L = 0; L < values.size(); ++L) korvane::ReportOut() << "C" << L << " ";
  return values.empty() ? 0.0 : values.back();
}
