// Probabilistic relaxation of a labelling: every class is modelled by a Gaussian law of the pixels' feature
// vectors, the likelihoods become class probabilities, and synchronous sweeps reinforce each pixel's
// probabilities by those of its eight neighbours through class compatibilities estimated once from the initial
// probabilities. Each pixel finally takes its most probable class.
#pragma once

// Indices of the eight neighbours of pixel p (row-major, rows of W pixels, H rows) in the order (row-1, col-1),
// (row-1, col), (row-1, col+1), (row, col-1), (row, col+1), (row+1, col-1), (row+1, col), (row+1, col+1); -1 for
// a neighbour outside the grid. The position in this order is the direction number 0..7.
void Voisins8(int p, int W, int H, int* out);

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
