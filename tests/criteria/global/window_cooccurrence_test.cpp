/*
 * Checks Matrice_Cooc_Fenetre. It counts pixel pairs of one class along one angle and distance
 * inside a square window, then turns the matrix into co-occurrence attributes. The checks use
 * hand-worked 2 x 2 cases, then Reference, a step-by-step rebuild of the same matrix, on random
 * images. CountWindow wraps the call with the attribute request on and fills a WindowResult whose
 * sentinel values show any output left unwritten. The last test runs the view-based
 * WindowCooccurrence against the same Reference, with the level table either given or found by the
 * call.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "support/images.h"
#include <korvane/criteria/global/global_operations.h>
#include <korvane/criteria/global/window_cooccurrence.h>
#include <korvane/criteria/shared/cooccurrence_attributes.h>
#include <korvane/image/image_views.h>
#include <korvane/numeric/owned_arrays.h>

namespace {

using korvane_test::FromFunction;
using korvane_test::FromRows;

struct WindowResult {
  int pairs = -1;
  std::vector<double> attributes = std::vector<double>(kNombreAttributsCooc, -99.0);
};

// Matrice_Cooc_Fenetre takes the window row before the column, so y0 goes ahead of x0; the 1 after
// the size asks for the attributes.
WindowResult CountWindow(const ImageGris& label, const ImageGris& cls, int angle, int d, int y0, int x0, int size,
                         int c, const std::vector<int>& levels) {
  WindowResult r;
  Matrice_Cooc_Fenetre(label, cls, angle, d, y0, x0, size, 1, c, r.pairs, levels.data(),
                       static_cast<int>(levels.size()), r.attributes.data());
  return r;
}

TEST(MatriceCoocFenetre, HorizontalPairsOfTwoLevels) {
  const auto label = FromRows({{0, 1}, {0, 1}});
  const auto cls = FromRows({{0, 0}, {0, 0}});
  // Each row's one horizontal pair is counted from both ends, so 2 rows x 2 = 4. The [0][1] and
  // [1][0] counts of 2 are halved to 1 and divided by 4, giving energy 2 x 0.25² = 0.125 and
  // contrast 2 x 1 x 0.25 = 0.5.
  const WindowResult r = CountWindow(*label, *cls, 0, 1, 0, 0, 2, 0, {0, 1});
  EXPECT_EQ(r.pairs, 4);
  // [0][1] = [1][0] = 0.25, empty diagonal: entries sum to 0.5.
  EXPECT_DOUBLE_EQ(r.attributes[kEnergie], 0.125);
  EXPECT_DOUBLE_EQ(r.attributes[kContraste], 0.5);
  EXPECT_EQ(r.attributes[kDiagonale], 0.0);
}

TEST(MatriceCoocFenetre, VerticalPairsOfEqualLevels) {
  const auto label = FromRows({{0, 1}, {0, 1}});
  const auto cls = FromRows({{0, 0}, {0, 0}});
  // Vertical neighbours share a level, and the diagonal counts of 2 are not halved. After division
  // by 4 each is 0.5, so the energy is 0.25 + 0.25 = 0.5 and the diagonal sum is 1.
  const WindowResult r = CountWindow(*label, *cls, 90, 1, 0, 0, 2, 0, {0, 1});
  EXPECT_EQ(r.pairs, 4);
  EXPECT_DOUBLE_EQ(r.attributes[kEnergie], 0.5);
  EXPECT_DOUBLE_EQ(r.attributes[kDiagonale], 1.0);
  EXPECT_EQ(r.attributes[kContraste], 0.0);
}

TEST(MatriceCoocFenetre, NoPairGivesAnEmptyMatrix) {
  const auto label = FromRows({{5, 6}, {7, 8}});
  const auto checker = FromRows({{1, 0}, {0, 1}});
  for (int angle : {0, 90, 30}) {
    // On this checkerboard class, the horizontal and vertical neighbours of a class-1 pixel are
    // never class 1, so no pair exists.
    const WindowResult r = CountWindow(*label, *checker, angle, 1, 0, 0, 2, 1, {5, 6, 7, 8});
    EXPECT_EQ(r.pairs, 0) << angle;
    EXPECT_EQ(r.attributes[kEnergie], 0.0);
    EXPECT_EQ(r.attributes[kDiagonale], 0.0);
  }
  // Angle 30 counts nothing even where every pixel is in the class.
  const auto all = FromRows({{1, 1}, {1, 1}});
  EXPECT_EQ(CountWindow(*label, *all, 30, 1, 0, 0, 2, 1, {5, 6, 7, 8}).pairs, 0);
  // Without the attribute request the output is left alone.
  std::vector<double> untouched(kNombreAttributsCooc, 3.0);
  int pairs = -1;
  const std::vector<int> levels = {5, 6, 7, 8};
  // Attribute flag 0: the 4 pairs are still counted, but the output array keeps its 3.0 values.
  Matrice_Cooc_Fenetre(*label, *all, 0, 1, 0, 0, 2, 0, 1, pairs, levels.data(), 4, untouched.data());
  EXPECT_EQ(pairs, 4);
  EXPECT_EQ(untouched[0], 3.0);
}

TEST(MatriceCoocFenetre, OutsidePixelsCountForClassZeroOnly) {
  const auto label = FromRows({{3, 3}, {3, 3}});
  const auto cls = FromRows({{0, 0}, {0, 0}});
  // A 3 x 3 window at (1, 0): column 2 and row 2 lie outside and read as class 0, level 0.
  const WindowResult zero = CountWindow(*label, *cls, 0, 1, 0, 1, 3, 0, {0, 3});
  // The window spans columns 1 to 3 and rows 0 to 2, and every pixel reads as class 0.
  EXPECT_EQ(zero.pairs, 2 * 2 * 3);  // two horizontal pairs per row, three rows, both ends
  const auto other = FromRows({{1, 1}, {1, 1}});
  // For class 1 the only inside pixels are column 1 of rows 0 and 1. Their horizontal neighbours
  // lie outside and read as class 0, so no pair is counted.
  const WindowResult one = CountWindow(*label, *other, 0, 1, 0, 1, 3, 1, {0, 3});
  EXPECT_EQ(one.pairs, 0);
}

// The matrix built step by step as the operation is defined: counts, halving, normalisation.
std::vector<double> Reference(const ImageGris& label, const ImageGris& cls, int angle, int d, int y0, int x0, int size,
                              int c, const std::vector<int>& levels, int& pairs) {
  const int n = static_cast<int>(levels.size());
  // Gives a grey level's position in the table; a level missing from it falls into the last row, n
  // - 1.
  auto index = [&](int g) {
    for (int l = 0; l < n; ++l) {
      if (levels[l] == g) return l;
    }
    return n - 1;
  };
  korvane::MatriceDouble m(0, n, 0, n);
  pairs = 0;
  for (int y = y0; y < y0 + size; ++y) {
    for (int x = x0; x < x0 + size; ++x) {
      // The two neighbours along the angle, one each way. ok keeps a neighbour only if it lies
      // inside the window, so pairs never cross the window's border.
      int nx[2] = {0, 0}, ny[2] = {0, 0};
      bool ok[2] = {false, false};
      switch (angle) {
        case 0:
          nx[0] = x - d, ny[0] = y, ok[0] = x - d >= x0;
          nx[1] = x + d, ny[1] = y, ok[1] = x + d < x0 + size;
          break;
        case 45:
          // Angle 45 pairs a pixel with its up-right and down-left neighbours. With d = 1 at (2,
          // 2) these are (3, 1) and (1, 3), provided both lie in the window.
          nx[0] = x + d, ny[0] = y - d, ok[0] = y - d >= y0 && x + d < x0 + size;
          nx[1] = x - d, ny[1] = y + d, ok[1] = y + d < y0 + size && x - d >= x0;
          break;
        case 90:
          nx[0] = x, ny[0] = y - d, ok[0] = y - d >= y0;
          nx[1] = x, ny[1] = y + d, ok[1] = y + d < y0 + size;
          break;
        case 135:
          nx[0] = x - d, ny[0] = y - d, ok[0] = y - d >= y0 && x - d >= x0;
          nx[1] = x + d, ny[1] = y + d, ok[1] = y + d < y0 + size && x + d < x0 + size;
          break;
        // Any other angle leaves both neighbours rejected and counts no pair, as angle 30 does
        // above.
        default:
          break;
      }
      for (int t = 0; t < 2; ++t) {
        // Both ends must be in class c. Each pair is counted once from each end, so the raw matrix
        // is symmetric.
        if (!ok[t] || cls.GetPixel(x, y) != c || cls.GetPixel(nx[t], ny[t]) != c) continue;
        m[index(label.GetPixel(x, y))][index(label.GetPixel(nx[t], ny[t]))] += 1;
        ++pairs;
      }
    }
  }
  // Halves the off-diagonal cells: the non-zero side of each symmetric pair of cells is halved and
  // copied to both, so counts of 2 and 2 become 1 and 1. The diagonal keeps its full counts.
  for (int j = 0; j < n; ++j) {
    for (int k = 0; k < j; ++k) {
      if (m[k][j] == 0) {
        m[j][k] = m[j][k] / 2;
        m[k][j] = m[j][k];
      } else {
        m[k][j] = m[k][j] / 2;
        m[j][k] = m[k][j];
      }
    }
  }
  // Divides by the pair count; with no pair the matrix stays all zero.
  if (pairs != 0) {
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) m[i][j] = m[i][j] / pairs;
    }
  }
  std::vector<double> out(kNombreAttributsCooc);
  Attributs_Cooc(m.get(), n, out.data());
  return out;
}

// Random label and class images, windows reaching past the edges, every angle, distances 0 to 2 and -1, level
// tables with missing levels: the attributes equal those of the step-by-step matrix bit for bit.
TEST(MatriceCoocFenetre, MatchesTheStepByStepMatrixOnRandomImages) {
  std::mt19937 rng(4242);
  for (int trial = 0; trial < 150; ++trial) {
    const int w = 3 + static_cast<int>(rng() % 10);
    const int h = 3 + static_cast<int>(rng() % 10);
    const int levelsUsed = 1 + static_cast<int>(rng() % 12);
    const auto label = FromFunction(w, h, [&](int, int) { return static_cast<int>(rng() % levelsUsed) * 20; });
    const auto cls = FromFunction(w, h, [&](int, int) { return static_cast<int>(rng() % 3); });
    std::vector<int> levels;
    for (int l = 0; l < levelsUsed; ++l) {
      // Each level is kept with chance 3/4, and the table is never left empty, so image levels may
      // be missing from it and land in its last row.
      if (rng() % 4 != 0 || levels.empty()) levels.push_back(l * 20);
    }
    const int size = 1 + static_cast<int>(rng() % 6);
    // The window origin can be any pixel, so windows often run past the right and bottom edges.
    const int x0 = static_cast<int>(rng() % w);
    const int y0 = static_cast<int>(rng() % h);
    const int c = static_cast<int>(rng() % 3);
    const int angles[] = {0, 45, 90, 135};
    const int angle = angles[rng() % 4];
    const int distances[] = {0, 1, 2, -1};
    // Distance 0 pairs each pixel with itself twice, on the diagonal; -1 swaps which neighbour
    // each case of the switch picks.
    const int d = distances[rng() % 4];
    int expectedPairs = 0;
    const std::vector<double> expected = Reference(*label, *cls, angle, d, y0, x0, size, c, levels, expectedPairs);
    const WindowResult r = CountWindow(*label, *cls, angle, d, y0, x0, size, c, levels);
    ASSERT_EQ(r.pairs, expectedPairs) << "trial " << trial;
    for (int i = 0; i < kNombreAttributsCooc; ++i)
      EXPECT_EQ(r.attributes[i], expected[i]) << "trial " << trial << " attribute " << i;
  }
}

// Windows from a few pixels to whole images of up to 256 levels, counted in a table of cells or by sorted keys
// (many pairs beside the cells, or few): the core call on views gives the step-by-step matrix's bits, with the
// level table given or found in the image.
TEST(WindowCooccurrence, CoreCallMatchesTheStepByStepMatrix) {
  std::mt19937 rng(777);
  for (int trial = 0; trial < 60; ++trial) {
    const int w = 4 + static_cast<int>(rng() % 60);
    const int h = 4 + static_cast<int>(rng() % 60);
    const int levelsUsed = 1 + static_cast<int>(rng() % 256);
    // Levels run from 0 to levelsUsed - 1, so a trial can use all 256 byte values.
    const auto label = FromFunction(w, h, [&](int, int) { return static_cast<int>(rng() % levelsUsed); });
    // About one pixel in five is class 1; class 0 covers the rest.
    const auto cls = FromFunction(w, h, [&](int, int) { return rng() % 5 == 0 ? 1 : 0; });
    const std::vector<uint8_t> labelPixels = korvane::PixelsOf(*label);
    const std::vector<uint8_t> classPixels = korvane::PixelsOf(*cls);
    const korvane::GreyView labelView{labelPixels.data(), w, h, w};
    const korvane::GreyView classView{classPixels.data(), w, h, w};
    const std::vector<int> levels = korvane::DistinctLevels(labelView);
    const int size = 1 + static_cast<int>(rng() % std::min(w, h));
    // Unlike the previous test, the window lies wholly inside the image: x0 runs from 0 to w -
    // size, and y0 likewise.
    const int x0 = static_cast<int>(rng() % (w - size + 1));
    const int y0 = static_cast<int>(rng() % (h - size + 1));
    const int angles[] = {0, 45, 90, 135};
    const int angle = angles[rng() % 4];
    const int d = 1 + static_cast<int>(rng() % 3);
    const int c = static_cast<int>(rng() % 2);
    int expectedPairs = 0;
    const std::vector<double> expected = Reference(*label, *cls, angle, d, y0, x0, size, c, levels, expectedPairs);
    // Without the table the call finds the levels itself; both passes must match the same
    // reference.
    for (const bool given : {false, true}) {
      const korvane::WindowCooccurrenceReport r =
          given ? korvane::WindowCooccurrence(labelView, classView, c, x0, y0, size, angle, d, levels)
                : korvane::WindowCooccurrence(labelView, classView, c, x0, y0, size, angle, d);
      ASSERT_EQ(r.pairs, expectedPairs) << "trial " << trial;
      for (int i = 0; i < kNombreAttributsCooc; ++i)
        EXPECT_EQ(r.attributes[static_cast<size_t>(i)], expected[static_cast<size_t>(i)])
            << "trial " << trial << " attribute " << i;
    }
  }
}

}  // namespace
