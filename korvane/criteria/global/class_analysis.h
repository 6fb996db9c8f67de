// Uniform or textured analysis of the classes of a segmentation.
//
// The tables are those of class_tables.h, plus: the window attribute table (windowTable[k][w][0..13], the
// four-direction mean attributes of the w-th accepted window of class k, components 0..12 used), the window
// counts and textured flags (int vectors, bounds 0..K-1), and the texture signatures (doubles, rows 0..K-1,
// columns 0..13: the mean standardised window vector of a textured class with at least two windows, else 0).
#pragma once

#include <functional>
#include <vector>

#include <korvane/criteria/shared/class_grid.h>
#include <korvane/image/image_gris.h>

namespace korvane {

// What the analysis of one class found.
struct ClassVerdict {
  double uniformity = 0.0;  // mean diagonal sum of its windows' matrices over the four directions (0 without one)
  bool textured = false;    // the uniformity test's verdict
  int windows = 0;          // accepted windows (a textured class with two or more is split in two clusters)
  int pixels = 0;           // n_k
  double intra = 0.0;       // the intra-class term stored in statistics row 4
  bool contrastWithoutPixels = false;  // homogeneity by internal contrast found no pixel of the class (it counts 0)
};

// Builds the class pixel lists (Listes_Pixels_Classes) and runs AnalyseClass for k = 0..K-1, returning their
// verdicts in class order. A window side a larger than the width or the height of classImage is refused (named
// "Analyser_Classes") before anything is written (the window table holds one vector per pixel at most).
std::vector<ClassVerdict> AnalyseClasses(int a, double*** windowTable, int* windowCounts, int* texturedFlags,
                                         int** pixelLists, int K, const ImageGris& classImage,
                                         const ImageGris& originalImage, const ImageGris& labelImage,
                                         const int* levelTable, int n, double** statistics, double** signatures,
                                         int homogeneityMode);

// Analyses class k with a x a windows: accepts the windows of its bounding box that hold more than (a - 1)^2 of
// its pixels, describes each by its 13 co-occurrence attributes averaged over the directions 0, 45, 90 and 135
// at distance 1, and tests the class's uniformity (Test_Uniformite_Classe on the original image). A uniform
// class gets as intra-class term (statistics row 4) its homogeneity: with homogeneityMode 0 its standard
// deviation divided by 127.5 (half the grey range), otherwise ContrasteInterneLabel of the class in the label
// image with window 3. A textured class gets its variation: 1 with fewer than two windows; otherwise its
// standardised windows are split into two clusters (Classification_Nuees_Dynamiques, farthest-member split) and
// the variation is 1 when the centres lie at least as far apart as the sum of the clusters' mean spreads, else 0.
// windowTable[k] must hold the accepted windows. Fills windowTable[k], windowCounts[k], texturedFlags[k],
// signatures[k] and statistics[4][k]. A window larger than the image is refused as by AnalyseClasses (named
// "Analyser_Classe").
ClassVerdict AnalyseClass(int k, int a, const ImageGris& classImage, const ImageGris& originalImage,
                          const ImageGris& labelImage, const int* const* pixelLists, double*** windowTable,
                          int* windowCounts, double** signatures, const int* levelTable, int n, double** statistics,
                          int* texturedFlags, int homogeneityMode);

// The rows (14 doubles each, all 0) that receive the window vectors of a class of `count` accepted windows.
using WindowRowsFor = std::function<double**(int count)>;

// AnalyseClass on a class grid of any number of classes, with the uniformity test's verdict `textured` given:
// the window vectors go to windowRows(count); class k has pixels (statistics[1][k] > 0).
ClassVerdict AnalyseClassOfGrid(int k, int a, const ClassGrid& classes, const ImageGris& labelImage,
                                const int* const* pixelLists, const WindowRowsFor& windowRows, int* windowCounts,
                                double** signatures, const int* levelTable, int n, double** statistics,
                                int* texturedFlags, int homogeneityMode, bool textured);

}  // namespace korvane

// Bounding box of class k over the first n_k entries of its pixel list (n_k = statistics[1][k]), each index
// decoded as x = v mod W, y = v div W. A class without pixels gives minima W H and maxima 0.
void Boite_Englobante_Classe(int k, int& minY, int& maxY, int& minX, int& maxX, const int* const* pixelLists, int W,
                             int H, const double* const* statistics);
