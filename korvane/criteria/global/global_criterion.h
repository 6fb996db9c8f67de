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

}  // namespace korvane
