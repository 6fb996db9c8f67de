// The incremental window attributes of the class analysis against one Matrice_Cooc_Fenetre call per window and
// angle, and the attribute engine against CoocSparse: the same bits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "support/images.h"
#include "support/test_support.h"
#include <korvane/criteria/global/class_analysis.h>
#include <korvane/criteria/global/class_tables.h>
#include <korvane/criteria/global/class_windows.h>
#include <korvane/criteria/global/window_attributes.h>
#include <korvane/criteria/global/window_cooccurrence.h>
#include <korvane/criteria/shared/cooccurrence_engine.h>
#include <korvane/criteria/shared/cooccurrence_sparse.h>
#include <korvane/criteria/shared/symmetric_cooccurrence.h>
#include <korvane/numeric/arrays.h>
#include <korvane/numeric/owned_arrays.h>
#include <korvane/surface/global_criterion.h>

namespace {

using korvane_test::FromFunction;

bool SameBits(const double* a, const double* b, int count) { return std::memcmp(a, b, sizeof(double) * count) == 0; }

// Every window of every class, in the analysis' scan order and then shuffled (counts from scratch), compared
// with the window-by-window matrices. Returns the number of windows compared.
int CompareAllWindows(ImageGris& cls, const ImageGris& label, int a, unsigned seed, int rowStep = 1) {
  korvane::VecteurInt levels(0, 256);
  korvane::MatriceDouble statistics(0, 5, 0, 256);
  int n = 0, K = 0;
  testing::internal::CaptureStdout();
  Lister_Niveaux(levels.get(), label, n, 0);
  Renumeroter_Classes(statistics.get(), cls, K, 0);
  testing::internal::GetCapturedStdout();
  const int W = cls.GetLargeur(), H = cls.GetHauteur();
  korvane::MatriceInt lists(0, K, 0, W * H);
  Listes_Pixels_Classes(cls, lists.get(), K);
  int compared = 0;
  for (int k = 0; k < K; ++k) {
    std::vector<korvane::WindowPosition> windows =
        korvane::AcceptedWindows(k, a, cls, lists.get(), W, H, statistics.get());
    windows.erase(std::remove_if(windows.begin(), windows.end(),
                                 [rowStep](const korvane::WindowPosition& w) { return w.P % rowStep != 0; }),
                  windows.end());
    std::vector<korvane::WindowPosition> shuffled = windows;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(seed + k));
    for (const auto* order : {&windows, &shuffled}) {
      korvane::WindowAttributes fast(k, a, cls, label, *order, levels.get(), n);
      for (const korvane::WindowPosition& w : *order) {
        double records[4][kNombreAttributsCooc];
        fast.Compute(w, records);
        for (int d = 0; d < 4; ++d) {
          double expected[kNombreAttributsCooc] = {};
          int pairs = 0;
          Matrice_Cooc_Fenetre(label, cls, korvane::kWindowAngles[d], 1, w.P, w.R, a, 1, k, pairs, levels.get(), n,
                               expected);
          EXPECT_TRUE(SameBits(records[d], expected, kNombreAttributsCooc))
              << "class " << k << " window (" << w.R << ", " << w.P << ") angle " << korvane::kWindowAngles[d];
        }
        ++compared;
      }
    }
  }
  return compared;
}

TEST(WindowAttributes, RandomImagesGiveTheWindowByWindowBits) {
  struct Case {
    int w, h, classes, levels, a;
  };
  // Windows of side 1 to 7; one, few and many levels; blocky classes so that windows are accepted; windows that
  // reach past the right and bottom edges (class 0 reads outside pixels as its own).
  const Case cases[] = {{12, 9, 2, 3, 1},   {17, 13, 3, 5, 2},  {23, 19, 4, 40, 3}, {31, 22, 3, 200, 5},
                        {26, 26, 2, 12, 7}, {9, 30, 5, 256, 4}, {20, 16, 2, 1, 4}};
  unsigned seed = 7;
  for (const Case& c : cases) {
    std::mt19937 rng(seed++);
    auto label =
        FromFunction(c.w, c.h, [&](int, int) { return static_cast<int>(rng() % c.levels) * (256 / c.levels); });
    auto cls = FromFunction(c.w, c.h, [&](int x, int y) {
      const int block = (x / 4 + y / 3 + static_cast<int>(rng() % 5 == 0)) % c.classes;
      return block * 30;
    });
    EXPECT_GT(CompareAllWindows(*cls, *label, c.a, seed), 0) << c.w << " x " << c.h << " a " << c.a;
  }
}

TEST(WindowAttributes, LevelMissingFromTheTableAndEmptyWindows) {
  // The label image has levels that its level table lacks (they count in the last row), and a class of
  // scattered pixels whose windows hold few or no pairs.
  auto label = FromFunction(15, 15, [](int x, int y) { return (x * 7 + y * 3) % 5 * 50; });
  auto cls = FromFunction(15, 15, [](int x, int y) { return (x + y) % 4 == 0 ? 9 : 0; });
  korvane::VecteurInt levels(0, 256);
  const int table[] = {0, 100, 150};  // 50 and 200 are missing
  for (int l = 0; l < 3; ++l) levels[l] = table[l];
  const std::vector<korvane::WindowPosition> windows = {{0, 0}, {0, 1}, {0, 2}, {3, 4}, {10, 10}, {12, 13}};
  for (int k : {0, 1, 9}) {
    korvane::WindowAttributes fast(k, 3, *cls, *label, windows, levels.get(), 3);
    for (const korvane::WindowPosition& w : windows) {
      double records[4][kNombreAttributsCooc];
      fast.Compute(w, records);
      for (int d = 0; d < 4; ++d) {
        double expected[kNombreAttributsCooc] = {};
        int pairs = 0;
        Matrice_Cooc_Fenetre(*label, *cls, korvane::kWindowAngles[d], 1, w.P, w.R, 3, 1, k, pairs, levels.get(), 3,
                             expected);
        EXPECT_TRUE(SameBits(records[d], expected, kNombreAttributsCooc)) << "class " << k;
      }
    }
  }
}

TEST(WindowAttributes, BundledMosaicWithItsTruthGivesTheWindowByWindowBits) {
  const std::string mosaicPath = korvane_test::ExamplePath("mosaic.bmp");
  const std::string truthPath = korvane_test::ExamplePath("mosaic_truth.bmp");
  const ImageGris label(mosaicPath.c_str());
  ImageGris truth(truthPath.c_str());
  // Every 48th row of windows keeps the run short; each row still slides across the whole class.
  EXPECT_GT(CompareAllWindows(truth, label, 9, 1, 48), 500);
}

// A random n x n matrix as its non-zero entries in row-major order: symmetric or not, empty, one entry, or up to
// 2n + 1 draws of values that repeat (so marginals and products share values).
std::vector<korvane::CoocEntry> RandomEntries(std::mt19937& rng, int n, bool symmetric, double scale) {
  std::vector<double> dense(static_cast<size_t>(n) * n, 0.0);
  const int filled = static_cast<int>(rng() % (2 * n + 2));
  for (int f = 0; f < filled; ++f) {
    const int i = static_cast<int>(rng() % n), j = static_cast<int>(rng() % n);
    const double v = (1 + rng() % 50) / scale;
    dense[static_cast<size_t>(i) * n + j] = v;
    if (symmetric) dense[static_cast<size_t>(j) * n + i] = v;
  }
  std::vector<korvane::CoocEntry> entries;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      if (dense[static_cast<size_t>(i) * n + j] != 0.0)
        entries.push_back({i, j, dense[static_cast<size_t>(i) * n + j]});
    }
  }
  return entries;
}

TEST(CoocEngine, RandomSparseMatricesGiveTheCoocSparseBits) {
  std::mt19937 rng(42);
  korvane::CoocEngine engine;
  for (int trial = 0; trial < 400; ++trial) {
    const int n = 1 + static_cast<int>(rng() % 40);
    const std::vector<korvane::CoocEntry> entries =
        RandomEntries(rng, n, trial % 2 == 0, trial % 3 == 0 ? 97.0 : 168.0);
    double expected[kNombreAttributsCooc], actual[kNombreAttributsCooc];
    korvane::CoocSparse(n, entries).Attributes(expected);
    engine.Attributes(n, entries, actual);
    EXPECT_TRUE(SameBits(actual, expected, kNombreAttributsCooc)) << "trial " << trial;
  }
}

TEST(CoocEngine, MatricesStartedTogetherGiveTheirOwnBits) {
  // Batches of 1 to 9 matrices of different sizes and level counts (fewer, as many as and more than the lanes
  // the engine sums side by side), one entry list reused for all as the window counts do.
  std::mt19937 rng(7);
  korvane::CoocEngine engine;
  for (int trial = 0; trial < 150; ++trial) {
    const int count = 1 + trial % 9;
    std::vector<std::vector<korvane::CoocEntry>> lists;
    std::vector<int> sizes;
    for (int m = 0; m < count; ++m) {
      sizes.push_back(1 + static_cast<int>(rng() % (trial % 5 == 0 ? 256 : 30)));
      lists.push_back(RandomEntries(rng, sizes.back(), rng() % 4 != 0, 64.0 + m));
    }
    std::vector<std::vector<double>> actual(count, std::vector<double>(kNombreAttributsCooc));
    std::vector<korvane::CoocEntry> shared;
    for (int m = 0; m < count; ++m) {
      shared = lists[m];
      engine.Start(sizes[m], shared, actual[m].data());
      shared.assign(3, korvane::CoocEntry{0, 0, 9.0});
    }
    engine.Finish();
    for (int m = 0; m < count; ++m) {
      double expected[kNombreAttributsCooc];
      korvane::CoocSparse(sizes[m], lists[m]).Attributes(expected);
      EXPECT_TRUE(SameBits(actual[m].data(), expected, kNombreAttributsCooc)) << "trial " << trial << " matrix " << m;
    }
  }
}

// The counts of `pairCount` random pixel pairs among n levels, as a window counts them: each pair {a, b} adds 1
// to (a, b) and to (b, a), 2 to (a, a) for equal levels, and 2 to the pair count. Pairs are drawn from a few
// levels or from all n, so that rows and marginals repeat or not.
struct RandomCounts {
  std::vector<korvane::CountEntry> entries;  // non-zero, in row-major order
  int pairs = 0;
};

RandomCounts DrawCounts(std::mt19937& rng, int n, int pairCount) {
  const int spread = 1 + static_cast<int>(rng() % (rng() % 2 == 0 ? std::min(n, 6) : n));
  const int first = static_cast<int>(rng() % (n - spread + 1));
  std::vector<int> dense(static_cast<size_t>(n) * n, 0);
  RandomCounts counts;
  for (int p = 0; p < pairCount; ++p) {
    const int a = first + static_cast<int>(rng() % spread), b = first + static_cast<int>(rng() % spread);
    ++dense[static_cast<size_t>(a) * n + b];
    ++dense[static_cast<size_t>(b) * n + a];
    counts.pairs += 2;
  }
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      if (dense[static_cast<size_t>(i) * n + j] != 0)
        counts.entries.push_back({i, j, dense[static_cast<size_t>(i) * n + j]});
    }
  }
  return counts;
}

// The entry values of the class analysis and of the image series' features.
double WindowValue(bool diagonal, int count, int pairs) {
  return (diagonal ? static_cast<double>(count) : count * 0.5) / pairs;
}
double SeriesValue(bool diagonal, int count, int pairs) {
  return (diagonal ? static_cast<double>(count) : count / 2.0) * (1.0 / static_cast<double>(pairs));
}

TEST(SymmetricCoocEngine, CountedMatricesStartedTogetherGiveTheCoocSparseBits) {
  // Batches of 1 to 9 matrices (fewer, as many as and more than the lanes), empty ones among them, of 1 to 256
  // levels, for both value functions; each against CoocSparse on the entries' values.
  for (const korvane::CountTerms::ValueOf value : {&WindowValue, &SeriesValue}) {
    std::mt19937 rng(11);
    korvane::SymmetricCoocEngine engine(value);
    for (int trial = 0; trial < 300; ++trial) {
      const int count = 1 + trial % 9;
      std::vector<int> sizes;
      std::vector<RandomCounts> matrices;
      for (int m = 0; m < count; ++m) {
        sizes.push_back(1 + static_cast<int>(rng() % (trial % 7 == 0 ? 256 : 40)));
        const int pairCount = trial % 11 == 3 && m == 0 ? 0 : 1 + static_cast<int>(rng() % 120);
        matrices.push_back(DrawCounts(rng, sizes.back(), pairCount));
      }
      std::vector<std::vector<double>> actual(count, std::vector<double>(kNombreAttributsCooc));
      std::vector<korvane::CountEntry> shared;
      for (int m = 0; m < count; ++m) {
        shared = matrices[m].entries;
        engine.Start(sizes[m], shared, matrices[m].pairs, actual[m].data());
        shared.assign(3, korvane::CountEntry{0, 0, 1});
      }
      engine.Finish();
      for (int m = 0; m < count; ++m) {
        std::vector<korvane::CoocEntry> entries;
        for (const korvane::CountEntry& e : matrices[m].entries) {
          entries.push_back({e.i, e.j, value(e.i == e.j, e.count, matrices[m].pairs)});
        }
        double expected[kNombreAttributsCooc];
        korvane::CoocSparse(sizes[m], entries).Attributes(expected);
        EXPECT_TRUE(SameBits(actual[m].data(), expected, kNombreAttributsCooc)) << "trial " << trial << " matrix " << m;
      }
    }
  }
}

TEST(SymmetricCoocEngine, NoLevelGivesTheEmptyMatrixBits) {
  korvane::SymmetricCoocEngine engine(&WindowValue);
  double actual[kNombreAttributsCooc], expected[kNombreAttributsCooc];
  for (int n : {0, -1}) {
    engine.Start(n, {}, 0, actual);
    engine.Finish();
    korvane::CoocSparse(n, {}).Attributes(expected);
    EXPECT_TRUE(SameBits(actual, expected, kNombreAttributsCooc)) << n;
  }
}

}  // namespace
