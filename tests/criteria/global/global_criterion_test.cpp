/*
 * Tests the global criterion on hand-made tables, the diagonal neighbourhood of classes, and the
 * whole Critere_Global driver. Traced from the expected values: row 1 of the statistics table
 * holds class sizes, row 2 a value per class whose difference over 255 gives the disparity of
 * uniform neighbours, row 4 each class's intra variance, and row 5 receives each class's
 * disparity. The criterion is (1 - intra + inter) / 2, where intra and inter are rows 4 and 5
 * averaged with class sizes as weights. The driver tests check the report, the quiet dots, the
 * refusal of oversized windows, a bundled mosaic, and that a compact window table reports the same
 * as a full one.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "support/exit_guard.h"
#include "support/images.h"
#include "support/test_support.h"
#include <korvane/criteria/global/class_analysis.h>
#include <korvane/criteria/global/class_tables.h>
#include <korvane/criteria/global/global_criterion.h>
#include <korvane/criteria/shared/image_statistics.h>
#include <korvane/numeric/arrays.h>
#include <korvane/numeric/owned_arrays.h>
#include <korvane/surface/global_criterion.h>

namespace {

using korvane::MatriceDouble;
using korvane::MatriceInt;
using korvane_test::Filled;
using korvane_test::FromFunction;
using korvane_test::FromRows;

// Hand-made tables for the criterion of two classes side by side on a 4 x 4 class image.
struct TwoClasses {
  // Class 0 holds the two left columns and class 1 the two right ones, 8 pixels each, which are
  // the sizes row 1 must carry.
  TwoClasses()
      : cls(FromFunction(4, 4, [](int x, int) { return x < 2 ? 0 : 1; })),
        statistics(0, 5, 0, 256),
        signatures(0, 1, 0, 13),
        lists(0, 2, 0, 16) {
    statistics[1][0] = 8;
    statistics[1][1] = 8;
    Listes_Pixels_Classes(*cls, lists.get(), 2);
  }
  double Run(unsigned char verbose, std::string* printed = nullptr) {
    double g = -1.0;
    testing::internal::CaptureStdout();
    // The windows array goes in as the per-class window counts, and no window table is passed.
    Critere_Global_Classes(2, statistics.get(), flags, lists.get(), 4, 4, *cls, signatures.get(), g, windows, nullptr,
                           verbose);
    const std::string out = testing::internal::GetCapturedStdout();
    if (printed != nullptr) *printed = out;
    return g;
  }
  std::unique_ptr<ImageGris> cls;
  MatriceDouble statistics;
  MatriceDouble signatures;
  MatriceInt lists;
  int flags[2] = {0, 0};
  int windows[2] = {0, 0};
};

TEST(CritereGlobalClasses, TwoUniformNeighbours) {
  TwoClasses t;
  t.statistics[2][0] = 50;
  t.statistics[2][1] = 100;
  t.statistics[4][0] = 2 / 127.5;
  t.statistics[4][1] = 3 / 127.5;
  // The report and the expected text both use 20 digits, so they must match character for
  // character.
  std::cout.precision(20);
  std::string printed;
  const double g = t.Run(1, &printed);
  // Uniform neighbours with values 50 and 100 each get |100 - 50| / 255 as their disparity.
  EXPECT_NEAR(t.statistics[5][0], 50.0 / 255, 1e-12);
  EXPECT_NEAR(t.statistics[5][1], 50.0 / 255, 1e-12);
  // Here intra = (2/127.5 * 8 + 3/127.5 * 8) / 16 = 0.0196 and inter = 0.1961, so g = (1 - 0.0196
  // + 0.1961) / 2 = 0.5882.
  EXPECT_NEAR(g, 0.588235, 1e-6);
  const double intra = (2 / 127.5 * 8 + 3 / 127.5 * 8) * (1.0 / 16);
  std::ostringstream expected;
  expected.precision(20);
  expected << ">>>>>>>> Calcul des variances inter-classes\n"
           << "Homogeneite interclasse Cooccurrence region0 : " << t.statistics[5][0] << "\n"
           << "Homogeneite interclasse Cooccurrence region1 : " << t.statistics[5][1] << "\n"
           << "\n>>>>>>>> Variance intra-classes globale : " << intra << "\n"
           << "\n>>>>>>>> Variance inter-classes globale : "
           << (t.statistics[5][0] * 8 + t.statistics[5][1] * 8) * (1.0 / 16) << "\n"
           << "\n>>>>>>>> Critere global : " << g << "\n";
  EXPECT_EQ(printed, expected.str());
  std::string dots;
  t.Run(0, &dots);
  std::ostringstream quiet;
  quiet.precision(20);
  // A quiet run prints four dots, then g alone on its own line.
  quiet << "....\n" << g << "\n";
  EXPECT_EQ(dots, quiet.str());
}

TEST(CritereGlobalClasses, UniformNextToTextured) {
  TwoClasses t;
  t.statistics[4][0] = 2 / 127.5;
  t.statistics[4][1] = 1.0;
  t.flags[1] = 1;
  const double g = t.Run(0);
  // A uniform class next to a textured one gets disparity 1 on both sides.
  EXPECT_EQ(t.statistics[5][0], 1.0);
  EXPECT_EQ(t.statistics[5][1], 1.0);
  // Here intra = (0.0157 * 8 + 1 * 8) / 16 = 0.5078 and inter = 1, so g = (1 - 0.5078 + 1) / 2 =
  // 0.7461.
  EXPECT_NEAR(g, 0.746078, 1e-6);
}

TEST(CritereGlobalClasses, TexturedNeighbours) {
  TwoClasses t;
  t.flags[0] = t.flags[1] = 1;
  t.windows[0] = 1;  // fewer than two windows: nothing added for class 0
  t.windows[1] = 5;
  t.signatures[0][0] = 3.0;
  t.signatures[1][0] = -1.0;
  t.Run(0);
  EXPECT_EQ(t.statistics[5][0], 0.0);
  // Class 1, with five windows, compares signatures 3 and -1 and is expected to give 4 / 4.
  EXPECT_DOUBLE_EQ(t.statistics[5][1], 4.0 / 4.0);
  // Both signatures of norm 0: no disparity, not 0/0.
  t.signatures[0][0] = 0.0;
  t.signatures[1][0] = 0.0;
  t.Run(0);
  EXPECT_EQ(t.statistics[5][1], 0.0);
}

TEST(ClassesVoisines, DiagonalNeighboursInOrderOfDiscovery) {
  const auto cls = FromRows({{1, 0, 2}, {0, 0, 0}, {3, 0, 1}});
  MatriceDouble statistics(0, 5, 0, 256);
  statistics[1][0] = 5, statistics[1][1] = 2, statistics[1][2] = 1, statistics[1][3] = 1;
  MatriceInt lists(0, 4, 0, 9);
  Listes_Pixels_Classes(*cls, lists.get(), 4);
  int neighbours[4] = {-1, -1, -1, -1};
  // Class 0 is the central cross and touches the corner classes only diagonally. Class 1 fills two
  // corners yet is listed once, giving 3 neighbours.
  ASSERT_EQ(Classes_Voisines(0, lists.get(), statistics.get(), 3, 3, *cls, 4, neighbours), 3);
  EXPECT_EQ(neighbours[0], 1);
  EXPECT_EQ(neighbours[1], 2);
  EXPECT_EQ(neighbours[2], 3);
  // Class 2 at (2, 0) touches class 0 through (1, 1) only.
  ASSERT_EQ(Classes_Voisines(2, lists.get(), statistics.get(), 3, 3, *cls, 4, neighbours), 1);
  EXPECT_EQ(neighbours[0], 0);
}

TEST(ClassesVoisines, SideContactIsNotNeighbourhood) {
  const auto cls = FromRows({{0, 0, 1, 1}});
  MatriceDouble statistics(0, 5, 0, 256);
  statistics[1][0] = 2, statistics[1][1] = 2;
  statistics[4][0] = 0.5, statistics[4][1] = 0.25;
  MatriceInt lists(0, 2, 0, 4);
  Listes_Pixels_Classes(*cls, lists.get(), 2);
  int neighbours[2];
  // A single row has no diagonal contact, so two classes sharing a side have no neighbours.
  EXPECT_EQ(Classes_Voisines(0, lists.get(), statistics.get(), 4, 1, *cls, 2, neighbours), 0);
  int flags[2] = {0, 0};
  int windows[2] = {0, 0};
  MatriceDouble signatures(0, 1, 0, 13);
  double g = -1.0;
  testing::internal::CaptureStdout();
  Critere_Global_Classes(2, statistics.get(), flags, lists.get(), 4, 1, *cls, signatures.get(), g, windows, nullptr, 0);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(statistics[5][0], 0.0);  // no neighbour: no disparity
  // Here intra = (0.5 * 2 + 0.25 * 2) / 4 = 0.375 and inter = 0, so g = (1 - 0.375) / 2.
  EXPECT_DOUBLE_EQ(g, (1 - 0.375) * 0.5);
}

// Runs the driver with window size a and returns everything it printed.
std::string RunCritere(std::unique_ptr<ImageGris> original, std::unique_ptr<ImageGris> label,
                       std::unique_ptr<ImageGris> cls, int a, unsigned char verbose) {
  testing::internal::CaptureStdout();
  Critere_Global(std::move(original), std::move(label), std::move(cls), a, 0, verbose);
  return testing::internal::GetCapturedStdout();
}

TEST(CritereGlobal, SingleClassPrintsZero) {
  const auto image = [] { return FromFunction(5, 5, [](int x, int y) { return x * 10 + y; }); };
  const auto one = [] { return Filled(5, 5, 42); };
  // One class gives a criterion of 0. A quiet run prints only two dots before it, while a verbose
  // run first prints the 25 distinct levels x * 10 + y and the single class.
  EXPECT_EQ(RunCritere(image(), image(), one(), 3, 0), "..Critere global : 0\n");
  EXPECT_EQ(RunCritere(image(), image(), one(), 3, 1),
            "\nNombre de labels : 25\n\n\nNombre de classes : 1\n\nCritere global : 0\n");
}

TEST(CritereGlobal, QuietRunPrintsOneDotPerStep) {
  // Two classes: a flat noisy half (uniform: 4 dots) and a striped half with many windows (textured: 6 dots).
  auto image = [] {
    std::mt19937 rng(8);
    return FromFunction(24, 12,
                        [&](int x, int y) { return x < 12 ? 100 + static_cast<int>(rng() % 5) : (x % 2) * 200 + y; });
  };
  auto cls = [] { return FromFunction(24, 12, [](int x, int) { return x < 12 ? 0 : 1; }); };
  const std::string out = RunCritere(image(), image(), cls(), 5, 0);
  const size_t end = out.find('\n');
  ASSERT_NE(end, std::string::npos);
  const std::string dots = out.substr(0, end);
  // The first line holds 16 dots in all before the criterion.
  EXPECT_EQ(dots, std::string(2 + 4 + 6 + 1 + 2 + 1, '.'));
  // The criterion prints with 20 significant digits, and the driver leaves cout at precision 20.
  EXPECT_TRUE(std::regex_match(out.substr(end + 1), std::regex("0\\.[0-9]{20}\n|[0-9]\\.[0-9]{19}\n"))) << out;
  EXPECT_EQ(std::cout.precision(), 20);
}

TEST(CritereGlobalDeathTest, WindowLargerThanTheImageIsRefused) {
  auto image = [] { return FromFunction(6, 4, [](int x, int y) { return x + y; }); };
  auto cls = [] { return FromFunction(6, 4, [](int x, int) { return x < 3 ? 0 : 1; }); };
  // Window 5 exceeds the height of 4, so the driver exits with code 1 and prints the message on
  // standard error.
  EXPECT_EXIT(Critere_Global(image(), image(), cls(), 5, 0, 0), testing::ExitedWithCode(1),
              "Critere_Global : fenetre de taille 5 plus grande que l'image \\(6 x 4\\)");
}

// The refusal comes first: no count printed, whatever the number of classes (standard output joins standard
// error, so the anchored pattern proves it).
TEST(CritereGlobalDeathTest, WindowLargerThanTheImageIsRefusedBeforeAnythingIsPrinted) {
  auto image = [] { return FromFunction(6, 4, [](int x, int y) { return x + y; }); };
  for (int classes : {1, 2}) {
    auto cls = [classes] { return FromFunction(6, 4, [classes](int x, int) { return x < 3 ? 0 : classes - 1; }); };
    EXPECT_EXIT_WITH_STDOUT(Critere_Global(image(), image(), cls(), 7, 0, 1), 1,
                            "^Critere_Global : fenetre de taille 7 plus grande que l'image \\(6 x 4\\)\n$")
        << classes;
  }
}

// The verdict of every tile of the bundled mosaic, and the truth map scoring above a two-level threshold.
struct MosaicRun {
  std::vector<std::string> verdicts;
  double criterion = 0.0;
};

// Runs the driver on the mosaic at window 7 with verbose output. It collects each class's verdict
// in printed order along with the final criterion, which stays 0 if that line is absent.
MosaicRun RunMosaic(std::unique_ptr<ImageGris> cls) {
  const std::string mosaic = korvane_test::ExamplePath("mosaic.bmp");
  const std::string out = RunCritere(std::make_unique<ImageGris>(mosaic.c_str()),
                                     std::make_unique<ImageGris>(mosaic.c_str()), std::move(cls), 7, 1);
  MosaicRun run;
  const std::regex verdict("<< Classe ([0-9]+) consideree comme (uniforme|texturee) >>");
  for (auto it = std::sregex_iterator(out.begin(), out.end(), verdict); it != std::sregex_iterator(); ++it) {
    run.verdicts.push_back((*it)[2]);
  }
  std::smatch m;
  if (std::regex_search(out, m, std::regex(">>>>>>>> Critere global : ([0-9.e-]+)"))) run.criterion = std::stod(m[1]);
  return run;
}

TEST(CritereGlobal, MosaicTilesAndTruthAgainstThreshold) {
  const std::string truthPath = korvane_test::ExamplePath("mosaic_truth.bmp");
  // Tiles, classes 0..5 (grey 40 i, equal sizes): brick, gravel, flat 90, grass, flat 200, flat 40.
  const MosaicRun truth = RunMosaic(std::make_unique<ImageGris>(truthPath.c_str()));
  const std::vector<std::string> expected = {"texturee", "texturee", "uniforme", "texturee", "uniforme", "uniforme"};
  EXPECT_EQ(truth.verdicts, expected);
  const std::string mosaicPath = korvane_test::ExamplePath("mosaic.bmp");
  const ImageGris mosaic(mosaicPath.c_str());
  double sum = 0.0;
  for (int x = 0; x < mosaic.GetLargeur(); ++x) {
    for (int y = 0; y < mosaic.GetHauteur(); ++y) sum += mosaic.GetPixel(x, y);
  }
  const double mean = sum / (mosaic.GetLargeur() * mosaic.GetHauteur());
  // Thresholding at the mean grey gives a two-class map built from grey alone, which must score
  // below the true tiling.
  const MosaicRun threshold = RunMosaic(FromFunction(
      mosaic.GetLargeur(), mosaic.GetHauteur(), [&](int x, int y) { return mosaic.GetPixel(x, y) >= mean ? 255 : 0; }));
  EXPECT_GT(truth.criterion, threshold.criterion);
  EXPECT_GT(truth.criterion, 0.7);
  EXPECT_LT(threshold.criterion, 0.6);
}

// The driver sizes the window table to the windows each class accepts; the tables at full size (one vector per
// pixel and class, as the analysis allows) give the same report, digit for digit.
std::string FullSizePipeline(const ImageGris& original, const ImageGris& label, ImageGris& cls, int a) {
  testing::internal::CaptureStdout();
  // Precision is set inside the capture because the driver leaves cout at 20 digits, and the two
  // reports are compared digit for digit.
  std::cout.precision(20);
  korvane::VecteurInt levels(0, 256);
  MatriceDouble statistics(0, 5, 0, 256);
  int n = 0, K = 0;
  Lister_Niveaux(levels.get(), label, n, 1);
  Renumeroter_Classes(statistics.get(), cls, K, 1);
  const int W = cls.GetLargeur(), H = cls.GetHauteur();
  double*** windows = Alloc_Matrice_Double(0, K - 1, 0, W * H, 0, 13);
  korvane::VecteurInt counts(0, K - 1), flags(0, K - 1);
  MatriceDouble signatures(0, K - 1, 0, 13);
  MatriceInt lists(0, K, 0, W * H);
  Statistiques_Classes(statistics.get(), K, cls, original);
  // Fills the window table, the window counts, the flags, the pixel lists and the signatures that
  // the criterion call below reads.
  Analyser_Classes(a, windows, counts.get(), flags.get(), lists.get(), K, W, cls, original, label, levels.get(), n,
                   statistics.get(), signatures.get(), 0, 1);
  double g = 0.0;
  Critere_Global_Classes(K, statistics.get(), flags.get(), lists.get(), W, H, cls, signatures.get(), g, counts.get(),
                         windows, 1);
  Free_Matrice_Double(windows, 0, K - 1, 0, W * H, 0, 13);
  return testing::internal::GetCapturedStdout();
}

TEST(CritereGlobal, CompactWindowTableGivesTheFullTableReport) {
  for (unsigned seed = 1; seed <= 4; ++seed) {
    auto image = [seed] {
      std::mt19937 rng(seed);
      return FromFunction(30, 20, [&](int x, int y) {
        const int region = (x / 10) + 3 * (y / 10);
        return region % 2 == 0 ? 60 + region * 20 + static_cast<int>(rng() % 7) : ((x + y) % 3) * 70 + region;
      });
    };
    auto cls = [seed] {
      return FromFunction(30, 20, [seed](int x, int y) { return (x + static_cast<int>(seed) * y / 4) / 10 * 40; });
    };
    auto original = image();
    auto label = image();
    auto classes = cls();
    // Odd seeds use window 5 and even seeds window 3. The class bands slant more with each seed,
    // at levels 0, 40, 80 and so on.
    const std::string expected = FullSizePipeline(*original, *label, *classes, 3 + 2 * (seed % 2));
    const std::string actual = RunCritere(image(), image(), cls(), 3 + 2 * (seed % 2), 1);
    EXPECT_EQ(actual, expected) << "seed " << seed;
    // Both verdicts must appear, so each seed exercises both the uniform and the textured paths.
    EXPECT_NE(actual.find("consideree comme texturee"), std::string::npos);
    EXPECT_NE(actual.find("consideree comme uniforme"), std::string::npos);
  }
}

}  // namespace
