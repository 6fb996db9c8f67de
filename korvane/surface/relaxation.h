// The probabilistic relaxation as the original interface runs it: RelaxProbabilities with its progress lines.
#pragma once

#include <korvane/segmentation/relaxation.h>

// korvane::RelaxProbabilities, then on standard output an empty line, "\n\nIteration 0\n" and
// "\n\nIteration <it>\n" for each of the max(1, iterations) sweeps. Bad input (K < 1, H or W < 1, a D[c] outside
// 1..Dmax) ends the process (Erreur_Fatale) before anything is printed; labels must lie in 1..K.
void Relaxation_Probabiliste(int* labels, int H, int W, int K, const double* const* features, int Dmax, const int* D,
                             int iterations);
