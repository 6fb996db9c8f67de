/*
 * Runs the whole relaxation first and prints its progress afterwards: an empty line, "Iteration
 * 0", then one line per sweep the core reports.
 */
#include <ostream>

#include <korvane/segmentation/label_relaxation.h>
#include <korvane/surface/console.h>
#include <korvane/surface/relaxation.h>

void Relaxation_Probabiliste(int* labels, int H, int W, int K, const double* const* features, int Dmax, const int* D,
                             int iterations) {
  const int sweeps = korvane::RelaxProbabilities(labels, H, W, K, features, Dmax, D, iterations);
  std::ostream& out = korvane::ReportOut();
  out << std::endl;
  out << "\n\nIteration 0\n" << std::flush;
  for (int it = 1; it <= sweeps; ++it) out << "\n\nIteration " << it << "\n" << std::flush;
}
