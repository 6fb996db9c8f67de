// The probabilistic relaxation of a labelling (a building block of the library: programs call
// korvane::RelaxLabels, segmentation_operations.h).
#pragma once

#include <vector>

#include <korvane/segmentation/relaxation.h>

namespace korvane {

// Refines labels[0..H x W - 1] (classes 1..K, rewritten in place). Class c uses the first D[c] components
// (D[1..K], each at most Dmax) of the feature vectors features[0..N-1]. The likelihood of class c at a pixel is
// exp(-0.2 |q|) / (6.2832^(D_c / 2) sqrt|det|), q the quadratic form of the inverse covariance (Inverse_SVD)
// and |det| the product of its singular values; the constants are those of the model's calibration (a flatter
// exponent than the Gaussian's -0.5). max(1, iterations) sweeps are made; returns their number.
// Open points, answered here: a class with no member or with a singular covariance (determinant 0) has no
// Gaussian law and gets likelihood 0 everywhere; a pixel whose likelihoods are all 0 starts with probability 1
// for its initial class; a class whose weight is 0 contributes nothing to a sweep (instead of 0 / 0); a pixel
// whose final probabilities are all 0 keeps its initial label.
// Bad input: K < 1, H or W < 1, or a D[c] outside 1..Dmax is refused (named "Relaxation_Probabiliste"); labels must lie
// in 1..K.
int RelaxProbabilities(int* labels, int H, int W, int K, const double* const* features, int Dmax, const int* D,
                       int iterations);

}  // namespace korvane
