// The window features of the image series computed the fast way (sliding co-occurrence counts, sliding column
// runs, summed-area window sums, whole-number autocorrelation sums, precomputed radial profile cells, bounded
// autocorrelation loops) against their plain forms: the same bits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "support/images.h"
#include "support/test_support.h"
#include <korvane/criteria/shared/cooccurrence_attributes.h>
#include <korvane/criteria/shared/image_statistics.h>
#include <korvane/image/image_gris.h>
#include <korvane/numeric/owned_arrays.h>
#include <korvane/segmentation/column_runs.h>
#include <korvane/segmentation/neighbourhood_attributes.h>
#include <korvane/segmentation/texture_features.h>
#include <korvane/segmentation/window_autocorrelation.h>
#include <korvane/segmentation/window_sums.h>

namespace {

// memcmp compares bit patterns, which is stricter than ==: -0.0 and 0.0 differ, and two identical
// NaNs match.
bool SameBits(const double* a, const double* b, int count) { return std::memcmp(a, b, sizeof(double) * count) == 0; }

// Levels numbered in the order of their first occurrence, as the series numbers them.
std::vector<int> LevelMap(const ImageGris& image, int& levels) {
  // Grey level to index, -1 while unseen. For example, pixels 9, 3, 9 give the map 0, 1, 0 and
  // levels = 2.
  std::vector<int> number(256, -1);
  std::vector<int> map;
  levels = 0;
  for (int y = 0; y < image.GetHauteur(); ++y) {
    for (int x = 0; x < image.GetLargeur(); ++x) {
      // The reference writes the new index straight into number, so each later pixel of the same
      // grey level gets the same index.
      int& n = number[image.GetPixel(x, y)];
      if (n < 0) n = levels++;
      map.push_back(n);
    }
  }
  return map;
}

// The windows of side w of every rowStep-th row (each row slides across the whole map), in scan order and in a
// shuffled order, against Matrice_Cooc_Voisinage + Attributs_Cooc.
void CompareNeighbourhoods(const std::vector<int>& map, int width, int height, int levels, int w, unsigned seed,
                           int rowStep = 1) {
  std::vector<std::pair<int, int>> windows;
  // Rows of windows are stepped by rowStep, but every column position of a kept row is visited, so
  // the sliding along a row is exercised in full.
  for (int r = 0; r + w <= height; r += rowStep) {
    for (int c = 0; c + w <= width; ++c) windows.push_back({r, c});
  }
  std::vector<std::pair<int, int>> shuffled = windows;
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(seed));
  // Indices 0..256 on both axes leave room for any map built from 8-bit grey levels.
  korvane::MatriceDouble matrix(0, 256, 0, 256);
  for (const auto* order : {&windows, &shuffled}) {
    // A fresh object per order, so the shuffled pass starts from no state left by the scan pass.
    // The scan order checks sliding from one window to the next, and the shuffled order checks
    // arbitrary jumps.
    korvane::NeighbourhoodAttributes fast(map.data(), width, levels, w);
    for (const auto& [r, c] : *order) {
      double expected[kNombreAttributsCooc], actual[kNombreAttributsCooc];
      Matrice_Cooc_Voisinage(map.data(), width, r, c, w, matrix.get(), levels);
      Attributs_Cooc(matrix.get(), levels, expected);
      fast.Compute(r, c, actual);
      // ASSERT stops at the first differing window; the message gives the window as (column, row).
      ASSERT_TRUE(SameBits(actual, expected, kNombreAttributsCooc)) << "window (" << c << ", " << r << ") side " << w;
    }
  }
}

TEST(NeighbourhoodAttributes, BundledSeriesImagesGiveThePlainBits) {
  for (int i = 1; i <= 3; ++i) {
    const std::string path = korvane_test::ExamplePath("series" + std::to_string(i) + ".bmp");
    const ImageGris image(path.c_str());
    int levels = 0;
    const std::vector<int> map = LevelMap(image, levels);
    // Every 40th row of windows keeps the bundled images quick; the image number serves as the
    // shuffle seed.
    for (int w : {3, 7}) CompareNeighbourhoods(map, image.GetLargeur(), image.GetHauteur(), levels, w, i, 40);
  }
}

TEST(NeighbourhoodAttributes, RandomMapsGiveThePlainBits) {
  std::mt19937 rng(5);
  for (int levels : {1, 2, 9, 200}) {
    const int width = 23, height = 17;
    std::vector<int> map(width * height);
    // With one level the map is all zeros, the degenerate case of a single grey level.
    for (int& v : map) v = static_cast<int>(rng() % levels);
    // The seed levels + w gives each combination of level count and side its own shuffle.
    for (int w : {2, 4, 5}) CompareNeighbourhoods(map, width, height, levels, w, levels + w);
  }
}

// Rows of windows started one after the other and finished together, the maps of the bundled series and random
// maps of many levels sharing one engine in turn: every window gets the bits of Matrice_Cooc_Voisinage +
// Attributs_Cooc.
TEST(NeighbourhoodAttributes, WindowsFinishedTogetherOnASharedEngineGiveThePlainBits) {
  std::vector<std::pair<std::vector<int>, std::pair<int, int>>> maps;  // map, (width, levels)
  for (int i = 1; i <= 3; ++i) {
    const std::string path = korvane_test::ExamplePath("series" + std::to_string(i) + ".bmp");
    const ImageGris image(path.c_str());
    int levels = 0;
    std::vector<int> map = LevelMap(image, levels);
    maps.push_back({std::move(map), {image.GetLargeur(), levels}});
  }
  std::mt19937 rng(8);
  for (int levels : {3, 150}) {
    std::vector<int> map(31 * 160);
    for (int& v : map) v = static_cast<int>(rng() % levels);
    maps.push_back({std::move(map), {160, levels}});
  }
  // One engine is passed to every NeighbourhoodAttributes built below, in turn, across maps of
  // different widths and level counts.
  korvane::CoocEngine engine;
  korvane::MatriceDouble matrix(0, 256, 0, 256);
  for (const auto& [map, size] : maps) {
    const auto [width, levels] = size;
    // Height comes from the map size: the random maps are 160 wide and 31 rows high.
    const int height = static_cast<int>(map.size()) / width;
    for (const int w : {3, 7}) {
      korvane::NeighbourhoodAttributes fast(map.data(), width, levels, w, engine);
      // Every 20th row of windows is checked.
      for (int r = 0; r + w <= height; r += 20) {
        const int windows = width - w + 1;
        std::vector<double> actual(static_cast<size_t>(windows) * kNombreAttributsCooc);
        // Each window of the row is started with its own slot in actual, and results are read only
        // after Finish, which completes them together.
        for (int c = 0; c < windows; ++c) fast.Start(r, c, &actual[static_cast<size_t>(c) * kNombreAttributsCooc]);
        fast.Finish();
        for (int c = 0; c < windows; ++c) {
          double expected[kNombreAttributsCooc];
          Matrice_Cooc_Voisinage(map.data(), width, r, c, w, matrix.get(), levels);
          Attributs_Cooc(matrix.get(), levels, expected);
          ASSERT_TRUE(SameBits(&actual[static_cast<size_t>(c) * kNombreAttributsCooc], expected, kNombreAttributsCooc))
              << "window (" << c << ", " << r << ") side " << w << ", " << levels << " levels";
        }
      }
    }
  }
}

// The windows of side w of a width x height image, row by row from the left (the order of the series), then
// shuffled (every window reached by a jump). Images of more than 64 rows are checked on every ninth row of
// windows.
std::vector<std::vector<std::pair<int, int>>> WindowOrders(int width, int height, int w, unsigned seed) {
  std::vector<std::pair<int, int>> windows;
  // Images taller than 64 rows step 9 rows at a time, keeping the bundled images quick; smaller
  // ones check every row.
  for (int r = 0; r + w <= height; r += height > 64 ? 9 : 1) {
    for (int c = 0; c + w <= width; ++c) windows.push_back({r, c});
  }
  std::vector<std::pair<int, int>> shuffled = windows;
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(seed));
  // The front order is the scan order, the second the shuffled one.
  return {windows, shuffled};
}

// The images the window features are checked on: the bundled series, noise over every grey level, one level,
// a checkerboard of the extreme levels, the levels on both sides of the signed reading's wrap (127 and 128), and
// bands of levels whose runs cross window borders.
std::vector<std::unique_ptr<ImageGris>> FeatureImages() {
  std::vector<std::unique_ptr<ImageGris>> images;
  for (int i = 1; i <= 3; ++i) {
    const std::string path = korvane_test::ExamplePath("series" + std::to_string(i) + ".bmp");
    images.push_back(std::make_unique<ImageGris>(path.c_str()));
  }
  std::mt19937 rng(3);
  images.push_back(korvane_test::Random(rng, 29, 21, 256));
  images.push_back(korvane_test::Filled(19, 17, 200));
  images.push_back(korvane_test::FromFunction(20, 18, [](int x, int y) { return (x + y) % 2 == 0 ? 0 : 255; }));
  images.push_back(korvane_test::FromFunction(22, 19, [](int x, int y) { return (x * 3 + y) % 5 < 2 ? 127 : 128; }));
  images.push_back(korvane_test::FromFunction(31, 23, [](int x, int y) { return ((y / 3 + x / 4) % 4) * 60; }));
  return images;
}

// Window sides checked: from one pixel to larger than most windows of the series, odd and even.
constexpr int kSides[] = {1, 2, 3, 4, 7, 8, 16, 17};

TEST(WindowSums, MeanAndDeviationGiveThePlainBits) {
  for (const auto& image : FeatureImages()) {
    const int width = image->GetLargeur(), height = image->GetHauteur();
    // Built once per image and reused for every side and window.
    const korvane::WindowSums sums(*image);
    for (const int w : kSides) {
      const auto orders = WindowOrders(width, height, w, 1);
      // Only the scan order is checked for the window sums.
      for (const auto& [r, c] : orders.front()) {
        const double mean = sums.Mean(r, c, w), expectedMean = Moyenne_Fenetre(*image, r, c, w, width, height);
        const double deviation = sums.StandardDeviation(r, c, w);
        const double expectedDeviation = Ecart_Type_Fenetre(*image, r, c, w, width, height);
        ASSERT_TRUE(SameBits(&mean, &expectedMean, 1)) << "window (" << c << ", " << r << ") side " << w;
        ASSERT_TRUE(SameBits(&deviation, &expectedDeviation, 1)) << "window (" << c << ", " << r << ") side " << w;
      }
    }
  }
}

TEST(ColumnRunAttributes, SlidingAndJumpingGiveThePlainBits) {
  unsigned seed = 0;
  for (const auto& image : FeatureImages()) {
    int levels = 0;
    const std::vector<int> map = LevelMap(*image, levels);
    const int width = image->GetLargeur(), height = image->GetHauteur();
    for (const int w : kSides) {
      // A side larger than the image leaves no window that fits.
      if (w > width || w > height) continue;
      // Rows 1..levels + 1 (level v in row v + 1) and lengths 1..w; the plain function reuses this
      // matrix across all windows.
      korvane::MatriceDouble runs(1, levels + 1, 1, w);
      for (const auto& order : WindowOrders(width, height, w, ++seed)) {
        korvane::ColumnRunAttributes fast(map.data(), width, levels, w);
        for (const auto& [r, c] : order) {
          double expected[6] = {}, actual[6] = {};
          // Direction 90 with levels + 1 rows of runs.
          Plages_Fenetre(map.data(), width, r, c, w, 90, levels + 1, runs.get(), expected);
          fast.Compute(r, c, actual);
          // Only elements 1..5 are compared: the attributes start at index 1, and element 0 is
          // unused by either form.
          ASSERT_TRUE(SameBits(actual + 1, expected + 1, 5)) << "window (" << c << ", " << r << ") side " << w;
        }
      }
    }
  }
}

TEST(WindowAutocorrelation, WholeNumberSumsGiveThePlainBits) {
  for (const auto& image : FeatureImages()) {
    const int width = image->GetLargeur(), height = image->GetHauteur();
    for (const int w : kSides) {
      if (w > width || w > height) continue;
      korvane::WindowAutocorrelation fast(*image, w);
      // w + 2 entries: the radial profile at 0..w and the ratio after it, at index w + 1.
      std::vector<double> expected(w + 2), actual(w + 2);
      const auto orders = WindowOrders(width, height, w, 2);
      for (const auto& [r, c] : orders.front()) {
        Autocorrelation_Fenetre(*image, r, c, w, expected.data());
        fast.Compute(r, c, actual.data());
        ASSERT_TRUE(SameBits(actual.data(), expected.data(), w + 2)) << "window (" << c << ", " << r << ") side " << w;
      }
      // Windows that reach past the image read 0 there, as GetPixel does.
      for (const auto& [r, c] : {std::pair<int, int>{-1, -2}, {height - w + 1, width - w + 2}, {-w + 1, 0}}) {
        Autocorrelation_Fenetre(*image, r, c, w, expected.data());
        fast.Compute(r, c, actual.data());
        ASSERT_TRUE(SameBits(actual.data(), expected.data(), w + 2)) << "window (" << c << ", " << r << ") side " << w;
      }
    }
  }
}

// The plain loops of the autocorrelation and the radial profile.
void PlainAutocorrelation(double** B, int d, double** A) {
  int64_t energy = 0;
  for (int i = 0; i < d; ++i) {
    for (int j = 0; j < d; ++j) energy += static_cast<int64_t>(B[i][j]) * static_cast<int64_t>(B[i][j]);
  }
  energy /= static_cast<int64_t>(d) * d;
  // A is 1-based, of side 2d + 1, with the zero shift at row and column d + 1; cleared first
  // because some cells are only written by the mirror loop.
  for (int i = 1; i <= 2 * d + 1; ++i) {
    for (int j = 1; j <= 2 * d + 1; ++j) A[i][j] = 0.0;
  }
  const int centre = d + 1;
  // Only shifts with dy >= 0 are summed; dx runs over both signs.
  for (int dy = 0; dy < d; ++dy) {
    for (int dx = -(d - 1); dx <= d - 1; ++dx) {
      double sum = 0.0;
      for (int y = 0; y + dy < d; ++y) {
        for (int x = 0; x < d; ++x) {
          if (x + dx < 0 || x + dx >= d) continue;
          sum += B[y][x] * B[y + dy][x + dx];
        }
      }
      // Each sum is averaged over the (d - dy)(d - |dx|) overlapping cells. For example, d = 2, dy
      // = 1, dx = 1 averages over a single cell.
      A[centre + dy][centre + dx] = sum / ((d - dy) * (d - std::abs(dx)));
    }
  }
  // Negative dy is filled by symmetry, A(-dy, -dx) = A(dy, dx). Row dy = 0 needs no mirroring
  // because its dx already covers both signs.
  for (int dy = 1; dy < d; ++dy) {
    for (int dx = -(d - 1); dx <= d - 1; ++dx) A[centre - dy][centre - dx] = A[centre + dy][centre + dx];
  }
  // An energy of 0 leaves the raw averages rather than dividing by zero.
  if (energy != 0) {
    for (int i = 1; i <= 2 * d + 1; ++i) {
      for (int j = 1; j <= 2 * d + 1; ++j) A[i][j] /= static_cast<double>(energy);
    }
  }
}

void PlainProfile(double* profile, double** A, int d) {
  const int centre = d + 1;
  auto a = [&](int dy, int dx) { return A[centre + dy][centre + dx]; };
  // The zero radius is fixed at 1 whatever A holds.
  profile[0] = 1.0;
  for (int rho = 1; rho <= d; ++rho) {
    double sum = 0.0;
    // Only the half dx >= 0 is scanned, for dy from -rho to rho.
    for (int dx = 0; dx <= rho; ++dx) {
      for (int dy = -rho; dy <= rho; ++dy) {
        const double delta = std::sqrt(static_cast<double>(dx * dx + dy * dy));
        // Cells whose distance rounds to rho are added whole.
        if (std::lround(delta) == rho) {
          sum += a(dy, dx);
        } else if (delta > rho - 1 && delta < rho + 1) {
          const double theta = std::atan(static_cast<double>(dx) / dy);
          const double u = rho * std::cos(theta) - dx;
          const double v = rho * std::sin(theta) - dy;
          // s steps one cell toward the horizontal axis: down when dy is negative, up when it is
          // positive.
          const int s = dy > 0 ? -1 : 1;
          // Four inverse distances from the offset (u, v) between the circle point and the cell
          // weigh the cell and its three neighbours toward the axis and toward dx - 1 in a
          // weighted mean.
          const double w1 = 1.0 / std::sqrt(u * u + v * v);
          const double w2 = 1.0 / std::sqrt(u * u + (v - s) * (v - s));
          const double w3 = 1.0 / std::sqrt((u + 1) * (u + 1) + v * v);
          const double w4 = 1.0 / std::sqrt((u + 1) * (u + 1) + (v - s) * (v - s));
          sum +=
              (w1 * a(dy, dx) + w2 * a(dy + s, dx) + w3 * a(dy, dx - 1) + w4 * a(dy + s, dx - 1)) / (w1 + w2 + w3 + w4);
        }
      }
    }
    // The literal 6.2831854 is kept as written, since the profiles are compared bit for bit.
    profile[rho] = sum / (6.2831854 * rho);
  }
}

TEST(AutocorrelationAndProfile, RandomBlocksGiveThePlainBits) {
  std::mt19937 rng(11);
  for (int d = 1; d <= 11; ++d) {
    for (int trial = 0; trial < 5; ++trial) {
      korvane::MatriceDouble B(0, d - 1, 0, d - 1);
      for (int i = 0; i < d; ++i) {
        // Whole values from -127 to 127, so that the energy's integer quotient is exercised.
        for (int j = 0; j < d; ++j) B[i][j] = static_cast<double>(static_cast<int>(rng() % 255) - 127);
      }
      korvane::MatriceDouble fast(1, 2 * d + 1, 1, 2 * d + 1), plain(1, 2 * d + 1, 1, 2 * d + 1);
      Autocorrelation(B.get(), d, fast.get());
      PlainAutocorrelation(B.get(), d, plain.get());
      // Each row is compared from column 1, since the matrices are 1-based.
      for (int i = 1; i <= 2 * d + 1; ++i) ASSERT_TRUE(SameBits(&fast[i][1], &plain[i][1], 2 * d + 1)) << "d " << d;
      std::vector<double> fastProfile(d + 2), plainProfile(d + 2);
      Profil_Radial(fastProfile.data(), fast.get(), d);
      PlainProfile(plainProfile.data(), plain.get(), d);
      // Only indices 0..d are filled by a profile, so the extra slot is not compared.
      ASSERT_TRUE(SameBits(fastProfile.data(), plainProfile.data(), d + 1)) << "d " << d;
    }
  }
}

}  // namespace
