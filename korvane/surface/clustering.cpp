/*
 * Prints the clustering banner or a progress dot, then runs the silent overload with the same
 * arguments and returns its result.
 */
#include <korvane/surface/clustering.h>
#include <korvane/surface/console.h>

int Classification_Nuees_Dynamiques(const double* const* points, int dim, int N, int* labels, int K,
                                    double** centresOut, int mode, unsigned char verbose) {
  korvane::ReportStep(verbose, ">>>>>>>> Classification methode nuees dynamiques");
  return Classification_Nuees_Dynamiques(points, dim, N, labels, K, centresOut, mode);
}
