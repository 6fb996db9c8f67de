// The global criterion: a segmentation scored without reference from the disparity between neighbouring classes
// and the intra-class term of each class (homogeneity of a uniform class, variation of a textured one).
#pragma once

#include <memory>
#include <vector>

#include <korvane/image/image_gris.h>

// Evaluates the segmentation classImage of originalImage and prints the criterion
// G = (1 + sum n_k D_k / N - sum n_k H_k / N) / 2 on standard output (20 significant digits; the precision of
// standard output stays so), N the pixel count, n_k, D_k and H_k the size, disparity and intra-class term of
// class k. labelImage supplies the grey levels of the window co-occurrence matrices (and of the internal
// contrast with homogeneityMode != 0); a is the analysis window's side; verbose 1 prints the full report, any
// other value progress dots. The three images are taken over and released on every path; classImage is
// renumbered first. Fewer than two classes print "Critere global : 0". A window side larger than the width or
// the height of the class image is refused before anything is printed: a message on standard error and the
// process ends with status 1.
void Critere_Global(std::unique_ptr<ImageGris> originalImage, std::unique_ptr<ImageGris> labelImage,
                    std::unique_ptr<ImageGris> classImage, int a, int homogeneityMode, unsigned char verbose);

// Computes row 5 of the statistics table (the disparity D_k of each class to its diagonal neighbour classes:
// 1 between a uniform and a textured class, the difference of means over 255 between two uniform classes, the
// distance of the texture signatures over the sum of their norms between two textured classes when class k has
// at least two windows), the global inter- and intra-class terms and the criterion, stored in criterionOut, and
// prints them. A class without diagonal neighbour has disparity 0, and so has a textured pair whose signatures
// both have norm 0 (identical signatures).
void Critere_Global_Classes(int K, double** statistics, const int* texturedFlags, const int* const* pixelLists, int W,
                            int H, const ImageGris& classImage, double* const* signatures, double& criterionOut,
                            const int* windowCounts, double*** windowTable, unsigned char verbose);

// Writes into neighboursOut[0..m-1] the distinct classes other than k met at the diagonal neighbours of the
// pixels of class k, in order of discovery (offsets (-1,-1), (1,-1), (-1,1), (1,1), each over the whole pixel
// list), and returns m. Horizontal and vertical neighbours are not examined. neighboursOut holds K entries.
int Classes_Voisines(int k, const int* const* pixelLists, const double* const* statistics, int W, int H,
                     const ImageGris& classImage, int K, int* neighboursOut);

namespace korvane {

// One class of the global criterion, by class number (renumbered by decreasing pixel count).
struct GlobalClassReport {
  int level;         // the class's grey level in the class image before renumbering
  double pixels;     // n_k
  double mean;       // mean grey level of the original image over the class
  double variance;   // its population variance
  bool textured;     // the verdict: textured (true) or uniform (false)
  int windows;       // analysis windows accepted for the class
  double intra;      // H_k: homogeneity of a uniform class, variation of a textured one
  double disparity;  // D_k: mean disparity to its diagonal neighbour classes
};

struct GlobalCriterionReport {
  double value = 0;  // G; 0 with fewer than two classes (then `classes` is empty)
  double inter = 0;  // sum n_k D_k / N
  double intra = 0;  // sum n_k H_k / N
  std::vector<GlobalClassReport> classes;
};

// Critere_Global on images that stay the caller's: classImage is renumbered by frequency in place; the console
// report (verbose as for Critere_Global) is printed as by Critere_Global, and returned as data. Refusals as for
// Critere_Global.
GlobalCriterionReport EvaluateGlobalCriterion(const ImageGris& originalImage, const ImageGris& labelImage,
                                              ImageGris& classImage, int a, int homogeneityMode, unsigned char verbose);

}  // namespace korvane
