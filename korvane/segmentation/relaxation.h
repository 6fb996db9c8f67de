// Probabilistic relaxation of a labelling: every class is modelled by a Gaussian law of the pixels' feature
// vectors, the likelihoods become class probabilities, and synchronous sweeps reinforce each pixel's
// probabilities by those of its eight neighbours through class compatibilities estimated once from the initial
// probabilities. Each pixel finally takes its most probable class.
#pragma once

// Indices of the eight neighbours of pixel p (row-major, rows of W pixels, H rows) in the order (row-1, col-1),
// (row-1, col), (row-1, col+1), (row, col-1), (row, col+1), (row+1, col-1), (row+1, col), (row+1, col+1); -1 for
// a neighbour outside the grid. The position in this order is the direction number 0..7.
void Voisins8(int p, int W, int H, int* out);
