/*
 * Builds, for class k, a copy of the class and level images over the bounding box of every window
 * and renumbers the levels that class-k cells use. It hands that grid to a SlidingCooc, which
 * keeps per-direction pair counts as the window moves. Compute moves those counts to a window and
 * passes each direction's counts to the shared SymmetricCoocEngine, which fills four attribute
 * vectors.
 */
#include <algorithm>

#include <korvane/criteria/global/window_attributes.h>

namespace korvane {
// The temporary class-number vector lives to the end of this initializer, so the delegated
// constructor copies its cells before it is freed.
WindowAttributes::WindowAttributes(int k, int a, const ImageGris& classImage, const ImageGris& labelImage,
                                   const std::vector<WindowPosition>& windows, const int* levelTable, int n)
    : WindowAttributes(k, a,
                       ClassGrid{ClassNumbersOf(classImage).data(), classImage.GetLargeur(), classImage.GetHauteur()},
                       labelImage, windows, levelTable, n) {}

WindowAttributes::WindowAttributes(int k, int a, const ClassGrid& classes, const ImageGris& labelImage,
                                   const std::vector<WindowPosition>& windows, const int* levelTable, int n)
    : k_(k), n_(n), counted_(HalvedEntryValue) {
  if (n < 1) return;  // no level: every matrix is empty
  // The grid covers every window; cells outside the image read as class 0 and grey level 0, as GetPixel does.
  int lastX = 0, lastY = 0;
  // For example, windows at (R, P) = (2, 3) and (5, 1) with a = 4 give origin (2, 1) and last cell
  // (8, 6): a 7 x 6 grid.
  originX_ = windows.empty() ? 0 : windows.front().R;
  originY_ = windows.empty() ? 0 : windows.front().P;
  for (const WindowPosition& w : windows) {
    originX_ = std::min(originX_, w.R);
    originY_ = std::min(originY_, w.P);
    lastX = std::max(lastX, w.R + a - 1);
    lastY = std::max(lastY, w.P + a - 1);
  }
  const int width = windows.empty() ? 0 : lastX - originX_ + 1;
  const int height = windows.empty() ? 0 : lastY - originY_ + 1;
  // levels_ holds matrix indices from the level table, not grey levels.
  const std::vector<int> index = LevelIndexTable(levelTable, n);
  levels_.resize(static_cast<size_t>(width) * height);
  classes_.resize(levels_.size());
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const size_t cell = static_cast<size_t>(y) * width + x;
      classes_[cell] = classes.At(originX_ + x, originY_ + y);
      levels_[cell] = index[labelImage.GetPixel(originX_ + x, originY_ + y)];
    }
  }
  // This must precede the grid, whose level count is original_.size().
  CompactLevels(n);
  std::vector<std::vector<PairOffset>> groups = {{{1, 0}}, {{1, -1}}, {{0, 1}}, {{1, 1}}};
  const LevelGrid grid{levels_.data(), classes_.data(), width, static_cast<int>(original_.size()), original_.data()};
  counts_ = std::make_unique<SlidingCooc>(grid, std::move(groups), a);
}

// For example, with n = 5 and class-k cells at indices 1 and 3, index 1 becomes 0, index 3 becomes
// 1, and original_ = {1, 3}.
void WindowAttributes::CompactLevels(int n) {
  // Only cells of class k take part in a pair: their levels, in increasing order, number the counts.
  std::vector<int> compact(static_cast<size_t>(n), -1);
  for (size_t cell = 0; cell < levels_.size(); ++cell) {
    if (classes_[cell] == k_) compact[static_cast<size_t>(levels_[cell])] = 0;
  }
  for (int l = 0; l < n; ++l) {
    if (compact[static_cast<size_t>(l)] == 0) {
      compact[static_cast<size_t>(l)] = static_cast<int>(original_.size());
      original_.push_back(l);
    }
  }
  // Cells of other classes may keep -1; clamping keeps indices in range, and those cells never
  // pair.
  for (size_t cell = 0; cell < levels_.size(); ++cell)
    levels_[cell] = std::max(compact[static_cast<size_t>(levels_[cell])], 0);
}

void WindowAttributes::Compute(const WindowPosition& w, double (&attributes)[4][kNombreAttributsCooc]) {
  // counts_ is null only after the early return for n < 1.
  if (!counts_) {
    // No level: four empty matrices.
    for (double* out : attributes) counted_.Start(n_, {}, 0, out);
    counted_.Finish();
    return;
  }
  counts_->MoveTo(w.P - originY_, w.R - originX_, k_);
  // The four matrices' product entropies run side by side.
  for (int d = 0; d < 4; ++d) counted_.Start(n_, counts_->Counts(d), counts_->PairCount(d), attributes[d]);
  counted_.Finish();
}

}  // namespace korvane
