// Uniform or textured analysis of the classes of a segmentation.
//
// The tables are those of class_tables.h, plus: the window attribute table (windowTable[k][w][0..13], the
// four-direction mean attributes of the w-th accepted window of class k, components 0..12 used), the window
// counts and textured flags (int vectors, bounds 0..K-1), and the texture signatures (doubles, rows 0..K-1,
// columns 0..13: the mean standardised window vector of a textured class with at least two windows, else 0).
#pragma once

#include <vector>

#include <korvane/image/image_gris.h>

// Bounding box of class k over the first n_k entries of its pixel list (n_k = statistics[1][k]), each index
// decoded as x = v mod W, y = v div W. A class without pixels gives minima W H and maxima 0.
void Boite_Englobante_Classe(int k, int& minY, int& maxY, int& minX, int& maxX, const int* const* pixelLists, int W,
                             int H, const double* const* statistics);
