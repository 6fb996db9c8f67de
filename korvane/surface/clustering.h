// The divisive k-means as the original interface runs it, with its banner.
#pragma once

#include <korvane/clustering/clustering.h>

// Classification_Nuees_Dynamiques (the silent form), after a banner: verbose 1 prints
// ">>>>>>>> Classification methode nuees dynamiques" on standard output, any other value a progress dot.
int Classification_Nuees_Dynamiques(const double* const* points, int dim, int N, int* labels, int K,
                                    double** centresOut, int mode, unsigned char verbose);
