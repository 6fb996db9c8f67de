/*
 * Checks that an analysis window fits the image, finds the window positions a class accepts, and
 * provides storage for the attribute vectors of those windows. AcceptedWindows takes the class's
 * bounding box from Boite_Englobante_Classe and builds a summed-area table of class membership
 * over the scanned area. It then keeps each position whose a x a window holds more than (a - 1)^2
 * class pixels. WindowTable allocates every class's rows at once, while ClassWindowRows reuses one
 * block from class to class and grows it only for a larger class. Allocation failure in either
 * goes to FailMatrixAllocation.
 */
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <new>
#include <string>

#include <korvane/base/failure.h>
#include <korvane/criteria/global/class_analysis.h>
#include <korvane/criteria/global/class_windows.h>
#include <korvane/criteria/shared/cooccurrence_attributes.h>
#include <korvane/numeric/arrays.h>

namespace korvane {

void RequireWindowInsideImage(const char* operation, int a, const ImageGris& classImage) {
  RequireWindowInsideImage(operation, a, classImage.GetLargeur(), classImage.GetHauteur());
}

void RequireWindowInsideImage(const char* operation, int a, int width, int height) {
  // A window equal to a side still fits; only a strictly larger one is refused.
  if (a <= width && a <= height) return;
  Fail(FailureKind::Argument, FailureStream::Err,
       std::string(operation) + " : fenetre de taille " + std::to_string(a) + " plus grande que l'image (" +
           std::to_string(width) + " x " + std::to_string(height) + ")\n",
       English("window " + std::to_string(a) + " is larger than the image (" + std::to_string(width) + " x " +
               std::to_string(height) + "); at most " + std::to_string(std::min(width, height)) + " is accepted"));
}

std::vector<WindowPosition> AcceptedWindows(int k, int a, const ImageGris& classImage, const int* const* pixelLists,
                                            int W, int H, const double* const* statistics) {
  // The flat class numbers live in this vector until the grid overload returns, so the ClassGrid
  // never outlives them.
  const std::vector<int32_t> classes = ClassNumbersOf(classImage);
  return AcceptedWindows(k, a, ClassGrid{classes.data(), classImage.GetLargeur(), classImage.GetHauteur()}, pixelLists,
                         W, H, statistics);
}

std::vector<WindowPosition> AcceptedWindows(int k, int a, const ClassGrid& classes, const int* const* pixelLists, int W,
                                            int H, const double* const* statistics) {
  std::vector<WindowPosition> accepted;
  int minY = 0, maxY = 0, minX = 0, maxX = 0;
  Boite_Englobante_Classe(k, minY, maxY, minX, maxX, pixelLists, W, H, statistics);
  // Positions run up to max - a / 2, floored: a = 5 and maxY = 12 give limit 9.5, so the last top
  // row is 9; a box smaller than a is first raised to a.
  if (maxY < a) maxY = a;
  if (maxX < a) maxX = a;
  const double limitY = maxY - a / 2.0;
  const double limitX = maxX - a / 2.0;
  // A non-positive side, or a box whose minimum lies past its limit, accepts no window and returns
  // an empty vector.
  if (a < 1 || minY > limitY || minX > limitX) return accepted;
  const int lastP = static_cast<int>(std::floor(limitY));
  const int lastR = static_cast<int>(std::floor(limitX));
  // Summed-area table of the class's pixels over every window the scan visits.
  const int sw = lastR - minX + a;
  const int sh = lastP - minY + a;
  std::vector<int> sums(static_cast<size_t>(sw + 1) * (sh + 1), 0);
  auto at = [&sums, sw](int x, int y) -> int& { return sums[static_cast<size_t>(y) * (sw + 1) + x]; };
  for (int y = 0; y < sh; ++y) {
    for (int x = 0; x < sw; ++x) {
      const int inClass = classes.At(minX + x, minY + y) == k ? 1 : 0;
      // Inclusion-exclusion: each entry counts the class pixels in the rectangle above and left of
      // it.
      at(x + 1, y + 1) = inClass + at(x, y + 1) + at(x + 1, y) - at(x, y);
    }
  }
  // With a = 3 the threshold is 4, so a window needs at least 5 of its 9 pixels in class k.
  const long long threshold = static_cast<long long>(a - 1) * (a - 1);
  for (int P = minY; P <= lastP; ++P) {
    for (int R = minX; R <= lastR; ++R) {
      const int x = R - minX;
      const int y = P - minY;
      // Four corner reads give the class count of the window whose top-left is (R, P).
      const int count = at(x + a, y + a) - at(x, y + a) - at(x + a, y) + at(x, y);
      if (count > threshold) accepted.push_back({P, R});
    }
  }
  return accepted;
}

WindowTable::WindowTable(const std::vector<int>& capacities) {
  try {
    // All three outer vectors are sized before any class is filled, and never resized afterwards.
    blocks_.resize(capacities.size());
    rows_.resize(capacities.size());
    classes_.resize(capacities.size());
    for (size_t k = 0; k < capacities.size(); ++k) {
      const size_t count = static_cast<size_t>(capacities[k]);
      blocks_[k].assign(count * kNombreAttributsCooc, 0.0);
      rows_[k].resize(count);
      // Row pointers point into the block, which is not reallocated later, so they stay valid for
      // the table's lifetime.
      for (size_t w = 0; w < count; ++w) rows_[k][w] = blocks_[k].data() + w * kNombreAttributsCooc;
      classes_[k] = rows_[k].data();
    }
  } catch (const std::bad_alloc&) {
    FailMatrixAllocation("Double", 3);
  }
}

double** ClassWindowRows::Rows(int count) {
  const size_t needed = static_cast<size_t>(count) * kNombreAttributsCooc;
  try {
    // The block is reallocated only when it is too small, which invalidates rows returned by an
    // earlier call; otherwise only the first needed entries are zeroed.
    if (block_.size() < needed) {
      block_.assign(needed, 0.0);
      rows_.resize(static_cast<size_t>(count));
    } else {
      std::fill(block_.begin(), block_.begin() + static_cast<std::ptrdiff_t>(needed), 0.0);
    }
  } catch (const std::bad_alloc&) {
    FailMatrixAllocation("Double", 3);
  }
  // Pointers are rebuilt on every call because the block may have moved; rows_ holds enough
  // entries, since a block large enough came from a count at least this large.
  for (size_t w = 0; w < static_cast<size_t>(count); ++w) rows_[w] = block_.data() + w * kNombreAttributsCooc;
  return rows_.data();
}

}  // namespace korvane
