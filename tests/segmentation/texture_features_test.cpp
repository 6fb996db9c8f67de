/*
 * Checks the texture features of a window or image against hand-computed and brute-force values.
 * Run-length matrices are tested per direction, including that only window cells are read and that
 * every pixel lies on exactly one line, and a sparse form must give the same bits and leave its
 * matrix zeroed. Attributes built from the runs, the neighbour co-occurrence matrix, the
 * autocorrelation with its integer energy, the radial profile and its ratio are traced on small
 * arrays. Refused inputs must end the process with status 1 and a given message.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <random>
#include <vector>

#include "support/exit_guard.h"
#include "support/images.h"
#include "support/test_support.h"
#include <korvane/image/image_gris.h>
#include <korvane/numeric/owned_arrays.h>
#include <korvane/segmentation/segmentation_internal.h>
#include <korvane/segmentation/texture_features.h>

namespace {

using korvane::MatriceDouble;

// A level map given row by row.
struct Carte {
  // Width of the map; niveaux holds its levels row by row.
  int largeur;
  std::vector<int> niveaux;
  const int* data() const { return niveaux.data(); }
};

TEST(PlagesFenetre, OneLevelWindowGivesOneRunPerLine) {
  // Nine cells of level 0, read with 2 rows of runs indexed level + 1 and lengths 1..3.
  const Carte carte{3, std::vector<int>(9, 0)};
  MatriceDouble runs(1, 2, 1, 3);
  double out[6] = {};
  Plages_Fenetre(carte.data(), 3, 0, 0, 3, 0, 2, runs.get(), out);
  EXPECT_EQ(runs[1][3], 3.0);
  // Three runs of length 3. out[1] = sum of runs / length², over the run count: (3 / 9) / 3 = 1 /
  // 9; out[2] = 27 / 3 = 9.
  EXPECT_DOUBLE_EQ(out[1], 1.0 / 9);
  EXPECT_DOUBLE_EQ(out[2], 9.0);
  // out[3] squares the runs per level, out[4] squares them per length, each over the 3 runs: 9 /
  // 3. out[5] is runs over pixels, 3 / 9.
  EXPECT_DOUBLE_EQ(out[3], 3.0);
  EXPECT_DOUBLE_EQ(out[4], 3.0);
  EXPECT_DOUBLE_EQ(out[5], 1.0 / 3);
  // Direction 90 (rows instead of columns) gives the same three runs, and runs[1][1] stays 0, so
  // no count lingers from the previous call.
  Plages_Fenetre(carte.data(), 3, 0, 0, 3, 90, 2, runs.get(), out);
  EXPECT_EQ(runs[1][3], 3.0);
  EXPECT_EQ(runs[1][1], 0.0);
}

TEST(PlagesFenetre, CheckerboardHasRunsOfOne) {
  Carte carte{4, {}};
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) carte.niveaux.push_back((r + c) % 2);
  }
  MatriceDouble runs(1, 2, 1, 4);
  double out[6] = {};
  // Every run has length 1, 8 per level: 16 runs over 16 pixels give 1 for out[1], out[2] and
  // out[5].
  Plages_Fenetre(carte.data(), 4, 0, 0, 4, 0, 2, runs.get(), out);
  EXPECT_DOUBLE_EQ(out[1], 1.0);
  EXPECT_DOUBLE_EQ(out[2], 1.0);
  EXPECT_DOUBLE_EQ(out[5], 1.0);
  EXPECT_EQ(runs[1][1], 8.0);
  EXPECT_EQ(runs[2][1], 8.0);
}

// Window
//   0 1 0
//   1 0 1
//   0 1 1
// placed at row 1, column 2 of a 5 x 6 map whose other cells hold level 2.
Carte FenetreDiagonales() {
  // Six wide and 30 cells, so 5 rows.
  Carte carte{6, std::vector<int>(30, 2)};
  const int fenetre[3][3] = {{0, 1, 0}, {1, 0, 1}, {0, 1, 1}};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) carte.niveaux[(1 + r) * 6 + 2 + c] = fenetre[r][c];
  }
  return carte;
}

TEST(PlagesFenetre, DiagonalDirectionsFollowTheirLines) {
  const Carte carte = FenetreDiagonales();
  MatriceDouble runs(1, 3, 1, 3);
  double out[6] = {};
  // 45: lines (0), (1 1), (0 0 0), (1 1), (1).
  Plages_Fenetre(carte.data(), 6, 1, 2, 3, 45, 3, runs.get(), out);
  EXPECT_EQ(runs[1][1], 1.0);
  EXPECT_EQ(runs[1][2], 0.0);
  EXPECT_EQ(runs[1][3], 1.0);
  EXPECT_EQ(runs[2][1], 1.0);
  EXPECT_EQ(runs[2][2], 2.0);
  EXPECT_EQ(runs[3][1] + runs[3][2] + runs[3][3], 0.0);
  // 135: lines (0), (1 1), (1 0 0), (1 1), (0).
  Plages_Fenetre(carte.data(), 6, 1, 2, 3, 135, 3, runs.get(), out);
  // Level 0 now has two single runs and one pair, and level 1 one single and two pairs.
  EXPECT_EQ(runs[1][1], 2.0);
  EXPECT_EQ(runs[1][2], 1.0);
  EXPECT_EQ(runs[1][3], 0.0);
  EXPECT_EQ(runs[2][1], 1.0);
  EXPECT_EQ(runs[2][2], 2.0);
}

TEST(PlagesFenetre, EveryWindowPixelLiesOnExactlyOneLine) {
  std::mt19937 rng(3);
  Carte carte{9, {}};
  for (int i = 0; i < 81; ++i) carte.niveaux.push_back(static_cast<int>(rng() % 3));
  for (const int direction : {0, 45, 90, 135}) {
    for (const int n : {1, 2, 5, 7}) {
      MatriceDouble runs(1, 3, 1, n);
      double out[6] = {};
      // The window sits at row 1, column 2; n = 7 reaches the map's last column.
      Plages_Fenetre(carte.data(), 9, 1, 2, n, direction, 3, runs.get(), out);
      double pixels = 0.0;
      for (int v = 1; v <= 3; ++v) {
        // Length times count summed over all levels must equal the n² window pixels.
        for (int j = 1; j <= n; ++j) pixels += j * runs[v][j];
      }
      EXPECT_EQ(pixels, n * n) << "direction " << direction << " n " << n;
    }
  }
}

// The window analysis of the image series keeps one run matrix clean between windows and reads only the rows of
// the window's levels: the same bits as Plages_Fenetre, and a matrix of zeros again after every window.
TEST(PlagesFenetre, SparseFormGivesTheSameBitsAndLeavesTheMatrixClean) {
  std::mt19937 rng(11);
  for (const int levels : {1, 3, 40, 256}) {
    Carte carte{23, {}};
    for (int i = 0; i < 23 * 19; ++i) carte.niveaux.push_back(static_cast<int>(rng() % levels));
    // One row per level, shifted by one since level v is stored in row v + 1.
    const int R = levels + 1;
    for (const int direction : {0, 45, 90, 135}) {
      for (const int n : {1, 2, 7, 15}) {
        MatriceDouble full(1, R, 1, n), sparse(1, R, 1, n);
        // lignes is scratch space shared by every window of the sparse form.
        std::vector<int> lignes;
        // Windows every third row and every second column.
        for (int r0 = 0; r0 + n <= 19; r0 += 3) {
          for (int c0 = 0; c0 + n <= 23; c0 += 2) {
            SCOPED_TRACE(testing::Message()
                         << levels << " levels, direction " << direction << ", n " << n << " at " << r0 << "," << c0);
            double expected[6] = {}, actual[6] = {};
            Plages_Fenetre(carte.data(), 23, r0, c0, n, direction, R, full.get(), expected);
            korvane::PlagesFenetreCreuses(carte.data(), 23, r0, c0, n, direction, R, sparse.get(), actual, lignes);
            // Bits compares bit patterns, so even -0.0 against 0.0 would fail.
            for (int k = 1; k <= 5; ++k) EXPECT_EQ(korvane_test::Bits(actual[k]), korvane_test::Bits(expected[k]));
            bool clean = true;
            for (int v = 1; v <= R; ++v) {
              for (int j = 1; j <= n; ++j) clean = clean && sparse[v][j] == 0.0;
            }
            EXPECT_TRUE(clean);
          }
        }
      }
    }
  }
}

TEST(PlagesFenetreDeathTest, UnknownDirectionIsRefused) {
  const Carte carte{3, std::vector<int>(9, 0)};
  MatriceDouble runs(1, 2, 1, 3);
  double out[6] = {};
  // Direction 30 is none of 0, 45, 90 or 135, so the call exits with status 1.
  EXPECT_EXIT_WITH_STDOUT(Plages_Fenetre(carte.data(), 3, 0, 0, 3, 30, 2, runs.get(), out), 1,
                          "Plages_Fenetre : direction inconnue");
}

TEST(AttributsPlages, NoRunGivesZeros) {
  MatriceDouble runs(1, 2, 1, 2);
  double out[6] = {-1, -1, -1, -1, -1, -1};
  // No run at all gives zeros rather than a division by a zero run count; out starts at -1 to show
  // that each slot is written.
  Attributs_Plages(runs.get(), 2, 4, out, 2);
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(out[i], 0.0) << i;
}

TEST(AttributsPlages, HandComputedMatrix) {
  MatriceDouble runs(1, 2, 1, 2);
  runs[1][1] = 2;  // two runs of level 0, length 1
  runs[2][2] = 1;  // one run of level 1, length 2
  double out[6] = {};
  Attributs_Plages(runs.get(), 2, 4, out, 2);
  EXPECT_DOUBLE_EQ(out[1], (2.0 + 0.25) / 3);
  EXPECT_DOUBLE_EQ(out[2], (2.0 + 4.0) / 3);
  EXPECT_DOUBLE_EQ(out[3], (4.0 + 1.0) / 3);
  EXPECT_DOUBLE_EQ(out[4], (4.0 + 1.0) / 3);
  EXPECT_DOUBLE_EQ(out[5], 3.0 / 4);
}

TEST(PlagesImage, DirectionsAndLineLengthLimit) {
  // Levels 5 and 7 land in rows 6 and 8 of the runs, since level v uses row v + 1.
  const auto built = korvane_test::FromRows({{5, 5, 7}, {5, 7, 7}});
  ImageGris& image = *built;
  MatriceDouble runs(1, 8, 1, 3);
  double out[6] = {};
  Plages_Image(image, 3, 0, runs.get(), out);  // columns: (5 5), (5 7), (7 7)
  EXPECT_EQ(runs[6][2], 1.0);
  EXPECT_EQ(runs[6][1], 1.0);
  EXPECT_EQ(runs[8][1], 1.0);
  EXPECT_EQ(runs[8][2], 1.0);
  // Four runs over 6 pixels.
  EXPECT_DOUBLE_EQ(out[5], 4.0 / 6);
  Plages_Image(image, 3, 90, runs.get(), out);  // rows: (5 5 7), (5 7 7)
  EXPECT_EQ(runs[6][2], 1.0);
  EXPECT_EQ(runs[6][1], 1.0);
  EXPECT_EQ(runs[8][1], 1.0);
  EXPECT_EQ(runs[8][2], 1.0);
  Plages_Image(image, 3, 45, runs.get(), out);  // (5), (5 5), (7 7), (7)
  EXPECT_EQ(runs[6][1], 1.0);
  EXPECT_EQ(runs[6][2], 1.0);
  EXPECT_EQ(runs[8][2], 1.0);
  EXPECT_EQ(runs[8][1], 1.0);
  // Every line breaks at each pixel, so each level has three runs of length 1.
  Plages_Image(image, 3, 135, runs.get(), out);  // (5), (7 5), (7 5), (7)
  EXPECT_EQ(runs[6][1], 3.0);
  EXPECT_EQ(runs[8][1], 3.0);
  // Lines of at most M = 2 pixels: the rows lose their last pixel.
  MatriceDouble short_runs(1, 8, 1, 2);
  // With M = 2 the rows read (5 5) and (5 7), so the run of two 7s is gone.
  Plages_Image(image, 2, 90, short_runs.get(), out);
  EXPECT_EQ(short_runs[6][2], 1.0);
  EXPECT_EQ(short_runs[6][1], 1.0);
  EXPECT_EQ(short_runs[8][1], 1.0);
  EXPECT_EQ(short_runs[8][2], 0.0);
}

TEST(MatriceCoocVoisinage, TwoByTwoHandComputed) {
  const Carte carte{2, {0, 1, 1, 0}};
  MatriceDouble matrix(0, 256, 0, 256);
  matrix[0][0] = 5;  // stale content is cleared
  // Each of the 4 cells neighbours the other 3: 12 ordered pairs. Equal pairs (0,0) and (1,1)
  // count 2 each, giving 2 / 12; the 4 ordered (0,1) pairs are halved into each off-diagonal cell,
  // also 2 / 12.
  Matrice_Cooc_Voisinage(carte.data(), 2, 0, 0, 2, matrix.get(), 2);
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < 2; ++j) EXPECT_DOUBLE_EQ(matrix[i][j], 1.0 / 6) << i << "," << j;
  }
}

TEST(MatriceCoocVoisinage, MatchesABruteForcePairCount) {
  std::mt19937 rng(11);
  const int L = 5;
  Carte carte{8, {}};
  for (int i = 0; i < 64; ++i) carte.niveaux.push_back(static_cast<int>(rng() % L));
  for (const int n : {2, 3, 6}) {
    const int r0 = 1;
    const int c0 = 2;
    double counts[L][L] = {};
    int pairs = 0;
    for (int a = 0; a < n * n; ++a) {
      for (int b = 0; b < n * n; ++b) {
        const int ra = a / n, ca = a % n, rb = b / n, cb = b % n;
        // The brute force counts ordered pairs of distinct cells at most one step apart in each
        // axis, diagonals included.
        if (a == b || std::abs(ra - rb) > 1 || std::abs(ca - cb) > 1) continue;
        counts[carte.niveaux[(r0 + ra) * 8 + c0 + ca]][carte.niveaux[(r0 + rb) * 8 + c0 + cb]] += 1;
        ++pairs;
      }
    }
    MatriceDouble matrix(0, L - 1, 0, L - 1);
    Matrice_Cooc_Voisinage(carte.data(), 8, r0, c0, n, matrix.get(), L);
    for (int i = 0; i < L; ++i) {
      for (int j = 0; j < L; ++j) {
        EXPECT_EQ(counts[i][j], counts[j][i]);
        // The diagonal keeps its count and off-diagonal counts are halved. Both are scaled by the
        // reciprocal of the pair count, since the comparison is exact.
        const double expected = (i == j ? counts[i][j] : counts[i][j] / 2.0) * (1.0 / pairs);
        EXPECT_EQ(matrix[i][j], expected) << "n " << n << " at " << i << "," << j;
      }
    }
  }
}

TEST(MatriceCoocVoisinageDeathTest, WindowOfSideOneIsRefused) {
  const Carte carte{2, {0, 1, 1, 0}};
  MatriceDouble matrix(0, 1, 0, 1);
  // A side-1 window has no neighbour pair; the expected output includes the lines printed before
  // and after the message.
  EXPECT_EXIT_WITH_STDOUT(
      Matrice_Cooc_Voisinage(carte.data(), 2, 0, 0, 1, matrix.get(), 2), 1,
      "affichage de l'erreur\nMatrice_Cooc_Voisinage : une fenetre de cote 1 n'a aucune paire de voisins\n"
      "\\.\\.\\. now exiting to system\\.\\.\\.");
}

TEST(Autocorrelation, CheckerboardBlockHandComputed) {
  MatriceDouble B(0, 1, 0, 1);
  B[0][0] = 1;
  B[0][1] = -1;
  B[1][0] = -1;
  B[1][1] = 1;
  MatriceDouble A(1, 5, 1, 5);
  // Squares sum to 4 over 4 cells, so the energy is 1. Shift (0, 1) averages two products of -1
  // each, and shift (1, 1) is the single product 1 × 1.
  Autocorrelation(B.get(), 2, A.get());
  // For d = 2 the zero shift is at row and column 3.
  auto a = [&](int dy, int dx) { return A[3 + dy][3 + dx]; };
  EXPECT_EQ(a(0, 0), 1.0);
  EXPECT_EQ(a(0, 1), -1.0);
  EXPECT_EQ(a(0, -1), -1.0);
  EXPECT_EQ(a(1, 0), -1.0);
  EXPECT_EQ(a(-1, 0), -1.0);
  EXPECT_EQ(a(1, 1), 1.0);
  EXPECT_EQ(a(-1, -1), 1.0);
  EXPECT_EQ(a(1, -1), 1.0);
  EXPECT_EQ(a(-1, 1), 1.0);
  // Shifts of 2 have no overlapping cell in a 2 x 2 block and stay 0.
  for (int k = -2; k <= 2; ++k) {
    EXPECT_EQ(a(2, k), 0.0);
    EXPECT_EQ(a(-2, k), 0.0);
    EXPECT_EQ(a(k, 2), 0.0);
    EXPECT_EQ(a(k, -2), 0.0);
  }
}

TEST(Autocorrelation, EnergyIsAnIntegerQuotient) {
  // Sum of squares 8 over 4 cells: E = 2. A(0, 0) = 8 / 4 / 2 = 1.
  MatriceDouble B(0, 1, 0, 1);
  B[0][0] = 2;
  B[1][1] = -2;
  MatriceDouble A(1, 5, 1, 5);
  Autocorrelation(B.get(), 2, A.get());
  EXPECT_EQ(A[3][3], 1.0);
  EXPECT_EQ(A[4][4], -4.0 / 2);  // shift (1, 1): 2 x -2 over one cell, divided by E
  // Sum of squares 3 over 4 cells: E = 0, no normalisation.
  MatriceDouble C(0, 1, 0, 1);
  C[0][0] = 1;
  C[0][1] = 1;
  C[1][0] = -1;
  MatriceDouble A2(1, 5, 1, 5);
  Autocorrelation(C.get(), 2, A2.get());
  // With no normalisation the zero shift is the plain average of squares, 3 / 4.
  EXPECT_EQ(A2[3][3], 3.0 / 4);
}

TEST(ProfilRadial, CountsTheCellsOnAndNearEachCircle) {
  MatriceDouble A(1, 5, 1, 5);
  for (int i = 1; i <= 5; ++i) {
    for (int j = 1; j <= 5; ++j) A[i][j] = 1.0;
  }
  double profile[4] = {};
  // With all cells 1, the cells counted at radius 1 sum to 5 and those at radius 2 to 11, each
  // divided by 6.2831854 × rho.
  Profil_Radial(profile, A.get(), 2);
  EXPECT_EQ(profile[0], 1.0);
  EXPECT_DOUBLE_EQ(profile[1], 5.0 / 6.2831854);
  EXPECT_DOUBLE_EQ(profile[2], 11.0 / (6.2831854 * 2));
}

TEST(ProfilRadial, InverseDistanceWeightsOfTheOffCircleCells) {
  // Only A(0, 0) is 1: it reaches radius 2 through the cells (1, 1) and (-1, 1), each with the weight 1/2 of
  // its far corner among the four weights 1.7071, 0.6786, 0.6786 and 0.5.
  MatriceDouble A(1, 5, 1, 5);
  A[3][3] = 1.0;
  double profile[4] = {};
  Profil_Radial(profile, A.get(), 2);
  // Nothing lies on or near radius 1 apart from zeros, so profile[1] is exactly 0.
  EXPECT_EQ(profile[1], 0.0);
  EXPECT_NEAR(profile[2], 0.022326233171203948, 1e-15);
}

TEST(AutocorrelationFenetre, FlatWindowHasAZeroProfileAndRatioThree) {
  const auto built = korvane_test::Filled(6, 6, 200);
  ImageGris& image = *built;
  double profile[6] = {-1, -1, -1, -1, -1, -1};
  // A flat window has zero deviation and thus zero autocorrelation at every radius, and its ratio
  // falls back to 3.
  Autocorrelation_Fenetre(image, 1, 1, 4, profile);
  EXPECT_EQ(profile[0], 1.0);
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(profile[i], 0.0);
  EXPECT_EQ(profile[5], 3.0);
}

TEST(AutocorrelationFenetre, ReadsSignedLevelsAndTruncatesTheMean) {
  // Levels 127 and 128 read as 127 and -128: mean (127 - 128 + 127 - 128) / 4 = 0 after truncation, and the
  // block is the deviation (127, -128 / -128, 127), a checkerboard.
  ImageGris image(2, 2);
  image.SetPixel(0, 0, 127);
  image.SetPixel(1, 0, 128);
  image.SetPixel(0, 1, 128);
  image.SetPixel(1, 1, 127);
  double profile[4] = {};
  Autocorrelation_Fenetre(image, 0, 0, 2, profile);
  MatriceDouble B(0, 1, 0, 1);
  B[0][0] = 127;
  B[0][1] = -128;
  B[1][0] = -128;
  B[1][1] = 127;
  MatriceDouble A(1, 5, 1, 5);
  Autocorrelation(B.get(), 2, A.get());
  double expected[4] = {};
  Profil_Radial(expected, A.get(), 2);
  EXPECT_EQ(profile[1], expected[1]);
  EXPECT_EQ(profile[2], expected[2]);
  // Guards the ratio check below against a division by zero.
  ASSERT_NE(expected[1], 0.0);
  // For a side-2 window the ratio lands in profile[3] and equals 6 / profile[1].
  EXPECT_EQ(profile[3], 6.0 / expected[1]);
}

TEST(RapportProfil, RatioOrThree) {
  double profile[3] = {1.0, 2.0, 0.0};
  // The ratio goes into profile[2]. Here profile[1] = 2 gives 6 / 2 = 3.
  Rapport_Profil(profile, 2);
  EXPECT_EQ(profile[2], 3.0);
  profile[1] = 0.0;
  // profile[1] = 0 gives 3 rather than a division by zero.
  Rapport_Profil(profile, 2);
  EXPECT_EQ(profile[2], 3.0);
  profile[1] = 4.0;
  // profile[1] = 4 gives 6 / 4 = 1.5.
  Rapport_Profil(profile, 2);
  EXPECT_EQ(profile[2], 1.5);
}

}  // namespace
