// The global criterion: a segmentation scored without reference from the disparity between neighbouring classes
// and the intra-class term of each class (homogeneity of a uniform class, variation of a textured one).
#pragma once

#include <cstdint>
#include <vector>

#include <korvane/image/image_gris.h>

// Writes into neighboursOut[0..m-1] the distinct classes other than k met at the diagonal neighbours of the
// pixels of class k, in order of discovery (offsets (-1,-1), (1,-1), (-1,1), (1,1), each over the whole pixel
// list), and returns m. Horizontal and vertical neighbours are not examined. neighboursOut holds K entries.
int Classes_Voisines(int k, const int* const* pixelLists, const double* const* statistics, int W, int H,
                     const ImageGris& classImage, int K, int* neighboursOut);

namespace korvane {

// One class of the global criterion, by class number (renumbered by decreasing pixel count).
struct GlobalClassReport {
  int64_t level;      // the class's label in the class image before renumbering
  double pixels;      // n_k
  double mean;        // mean grey level of the original image over the class
  double variance;    // its population variance
  bool textured;      // the verdict: textured (true) or uniform (false)
  int windows;        // analysis windows accepted for the class
  double intra;       // H_k: homogeneity of a uniform class, variation of a textured one
  double disparity;   // D_k: mean disparity to its diagonal neighbour classes
  double uniformity;  // mean diagonal sum of its windows' co-occurrence matrices (0 without window)
};

struct GlobalCriterionReport {
  double value = 0;     // G; 0 with fewer than two classes (then `classes` is empty)
  double inter = 0;     // sum n_k D_k / N
  double intra = 0;     // sum n_k H_k / N
  int labelLevels = 0;  // distinct grey levels of the label image
  int classCount = 0;   // classes of the class image
  std::vector<GlobalClassReport> classes;
};

// The global terms of a finished class analysis.
struct GlobalTerms {
  double inter = 0;  // sum n_k D_k / N
  double intra = 0;  // sum n_k H_k / N
  double value = 0;  // G = ((inter - intra) + 1) / 2
};

// Computes row 5 of the statistics table (the disparity D_k of each class to its diagonal neighbour classes:
// 1 between a uniform and a textured class, the difference of means over 255 between two uniform classes, the
// distance of the texture signatures over the sum of their norms between two textured classes when class k has
// at least two windows) and returns the global inter- and intra-class terms and the criterion. A class without
// diagonal neighbour has disparity 0, and so has a textured pair whose signatures both have norm 0 (identical
// signatures).
GlobalTerms ClassDisparities(int K, double** statistics, const int* texturedFlags, const int* const* pixelLists, int W,
                             int H, const ImageGris& classImage, double* const* signatures, const int* windowCounts);

// The global criterion G = (1 + sum n_k D_k / N - sum n_k H_k / N) / 2 of the segmentation classImage of
// originalImage, N the pixel count, n_k, D_k and H_k the size, disparity and intra-class term of class k.
// labelImage supplies the grey levels of the window co-occurrence matrices (and of the internal contrast with
// homogeneityMode != 0); a is the analysis window's side. classImage is renumbered by frequency in place; the
// other images are not changed. Fewer than two classes give G = 0 and no class. A window side larger than the
// width or the height of the class image is refused (named "Critere_Global") before anything is changed.
GlobalCriterionReport ComputeGlobalCriterion(const ImageGris& originalImage, const ImageGris& labelImage,
                                             ImageGris& classImage, int a, int homogeneityMode);

struct ClassGrid;

// The class analysis and the criterion of K >= 2 classes already numbered 0..K-1 by decreasing pixel count:
// statistics (rows 0..5, columns 0..K-1) holds their pixel counts in row 1, values[k] the label of class k, and
// the window side fits in the grid. Fills `report` but for labelLevels and classCount.
void AnalyseRankedClasses(const ImageGris& originalImage, const ImageGris& labelImage, const ClassGrid& classes, int a,
                          int homogeneityMode, int K, double** statistics, const std::vector<int64_t>& values,
                          const int* levelTable, int n, GlobalCriterionReport& report);

}  // namespace korvane
