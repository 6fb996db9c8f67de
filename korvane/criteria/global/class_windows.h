// Internal: the analysis windows of a class, and the storage of their attribute vectors.
#pragma once

#include <vector>

#include <korvane/criteria/shared/class_grid.h>
#include <korvane/image/image_gris.h>

namespace korvane {

// Top row P and left column R of an a x a window.
struct WindowPosition {
  int P;
  int R;
};

// Ends the process when an a x a window does not fit in classImage (a wider or taller than the image): class 0
// would then accept windows of outside pixels, more than the window table holds (one vector per pixel).
// Prints "<operation> : fenetre de taille a plus grande que l'image (W x H)" and a line end on standard error and
// ends with status 1 (korvane::Fail).
void RequireWindowInsideImage(const char* operation, int a, const ImageGris& classImage);
void RequireWindowInsideImage(const char* operation, int a, int width, int height);

// The windows that the analysis of class k accepts, in scan order (P outer, R inner): every position of the
// class's bounding box (its maxima raised to a, positions up to max - a / 2) whose window holds more than
// (a - 1)^2 pixels of class k, pixels outside the image reading as class 0.
std::vector<WindowPosition> AcceptedWindows(int k, int a, const ClassGrid& classes, const int* const* pixelLists, int W,
                                            int H, const double* const* statistics);
std::vector<WindowPosition> AcceptedWindows(int k, int a, const ImageGris& classImage, const int* const* pixelLists,
                                            int W, int H, const double* const* statistics);

// Rows of 14 doubles for the window vectors of one class at a time, grown to the largest class: the analysis
// holds the vectors of one class, not of every class.
class ClassWindowRows {
 public:
  // count rows, every entry 0.
  double** Rows(int count);

 private:
  std::vector<double> block_;
  std::vector<double*> rows_;
};

// The window attribute table, sized class by class to the windows the class accepts: get()[k][w][0..13], all 0
// at creation, for w below capacities[k]. A class cannot accept more windows than its bounding box has
// positions, and for a window side other than 2 no position is accepted by two classes, so the table holds at
// most one vector per pixel in all. Allocation failure ends the process as the array allocators do.
class WindowTable {
 public:
  explicit WindowTable(const std::vector<int>& capacities);
  double*** get() { return classes_.data(); }

 private:
  std::vector<std::vector<double>> blocks_;
  std::vector<std::vector<double*>> rows_;
  std::vector<double**> classes_;
};

}  // namespace korvane
