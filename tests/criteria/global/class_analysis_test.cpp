#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "support/exit_guard.h"
#include "support/images.h"
#include <korvane/base/failure.h>
#include <korvane/criteria/global/class_analysis.h>
#include <korvane/criteria/global/class_tables.h>
#include <korvane/criteria/shared/image_statistics.h>
#include <korvane/numeric/arrays.h>
#include <korvane/numeric/owned_arrays.h>
#include <korvane/surface/global_criterion.h>

namespace {

using korvane::MatriceDouble;
using korvane::MatriceInt;
using korvane::VecteurInt;
using korvane_test::Filled;
using korvane_test::FromFunction;

// The tables of the global evaluation for one segmentation, as the driver makes them (the window table in its
// full form: one vector per pixel and class).
class Tables {
 public:
  Tables(std::unique_ptr<ImageGris> original, std::unique_ptr<ImageGris> label, std::unique_ptr<ImageGris> cls)
      : original_(std::move(original)),
        label_(std::move(label)),
        cls_(std::move(cls)),
        levels_(0, 256),
        statistics_(0, 5, 0, 256) {
    testing::internal::CaptureStdout();
    Lister_Niveaux(levels_.get(), *label_, n_, 0);
    Renumeroter_Classes(statistics_.get(), *cls_, K_, 0);
    testing::internal::GetCapturedStdout();
    W_ = cls_->GetLargeur();
    H_ = cls_->GetHauteur();
    Statistiques_Classes(statistics_.get(), K_, *cls_, *original_);
    windows_ = Alloc_Matrice_Double(0, K_ - 1, 0, W_ * H_, 0, 13);
    counts_ = std::make_unique<VecteurInt>(0, K_ - 1);
    flags_ = std::make_unique<VecteurInt>(0, K_ - 1);
    signatures_ = std::make_unique<MatriceDouble>(0, K_ - 1, 0, 13);
    lists_ = std::make_unique<MatriceInt>(0, K_, 0, W_ * H_);
    Listes_Pixels_Classes(*cls_, lists_->get(), K_);
  }
  ~Tables() { Free_Matrice_Double(windows_, 0, K_ - 1, 0, W_ * H_, 0, 13); }

  // Runs the analysis of class k and returns what it printed.
  std::string Analyse(int k, int a, int mode, unsigned char verbose) {
    testing::internal::CaptureStdout();
    Analyser_Classe(k, a, *cls_, *original_, *label_, lists_->get(), windows_, counts_->get(), signatures_->get(),
                    levels_.get(), n_, statistics_.get(), flags_->get(), mode, verbose);
    return testing::internal::GetCapturedStdout();
  }

  // Runs the analysis of every class (pixel lists included), printing on standard output.
  void AnalyseAll(int a, int mode, unsigned char verbose) {
    Analyser_Classes(a, windows_, counts_->get(), flags_->get(), lists_->get(), K_, W_, *cls_, *original_, *label_,
                     levels_.get(), n_, statistics_.get(), signatures_->get(), mode, verbose);
  }

  int K() const { return K_; }
  double Term(int k) const { return statistics_[4][k]; }
  int Textured(int k) const { return (*flags_)[k]; }
  int Windows(int k) const { return (*counts_)[k]; }
  double Signature(int k, int c) const { return (*signatures_)[k][c]; }
  const ImageGris& Classes() const { return *cls_; }
  const ImageGris& Label() const { return *label_; }

 private:
  std::unique_ptr<ImageGris> original_, label_, cls_;
  VecteurInt levels_;
  MatriceDouble statistics_;
  int n_ = 0, K_ = 0, W_ = 0, H_ = 0;
  double*** windows_ = nullptr;
  std::unique_ptr<VecteurInt> counts_, flags_;
  std::unique_ptr<MatriceDouble> signatures_;
  std::unique_ptr<MatriceInt> lists_;
};

std::unique_ptr<Tables> SameImageTables(std::unique_ptr<ImageGris> image, std::unique_ptr<ImageGris> cls) {
  auto label = korvane_test::Clone(*image);
  return std::make_unique<Tables>(std::move(image), std::move(label), std::move(cls));
}

int Dots(const std::string& s) { return static_cast<int>(std::count(s.begin(), s.end(), '.')); }

TEST(BoiteEnglobante, BoxOfTheListedPixels) {
  const int W = 3, H = 2;
  MatriceInt lists(0, 2, 0, 6);
  MatriceDouble statistics(0, 5, 0, 256);
  lists[1][0] = 4;  // (1, 1)
  lists[1][1] = 2;  // (2, 0)
  statistics[1][1] = 2;
  int minY, maxY, minX, maxX;
  Boite_Englobante_Classe(1, minY, maxY, minX, maxX, lists.get(), W, H, statistics.get());
  EXPECT_EQ(minX, 1);
  EXPECT_EQ(maxX, 2);
  EXPECT_EQ(minY, 0);
  EXPECT_EQ(maxY, 1);
  Boite_Englobante_Classe(2, minY, maxY, minX, maxX, lists.get(), W, H, statistics.get());
  EXPECT_EQ(minX, 6);
  EXPECT_EQ(minY, 6);
  EXPECT_EQ(maxX, 0);
  EXPECT_EQ(maxY, 0);
}

TEST(AnalyserClasse, SinglePixelClassIsTexturedWithFullVariation) {
  auto t = SameImageTables(FromFunction(6, 6, [](int x, int y) { return 30 + x + 7 * y; }),
                           FromFunction(6, 6, [](int x, int y) { return x == 0 && y == 0 ? 9 : 4; }));
  ASSERT_EQ(t->K(), 2);
  const std::string report = t->Analyse(1, 3, 0, 1);
  EXPECT_EQ(report,
            "\nRegion 1 :\nCalcul attributs matrice cooccurrence\n"
            "Determination du maximum de variations region 1\nValeur d'uniformite : 0 % \n"
            "<< Classe 1 consideree comme texturee >>\nVariations des statistiques de la region 1\n"
            "Nombre de pixels : 1\nVariation : 1\n");
  EXPECT_EQ(t->Windows(1), 0);
  EXPECT_EQ(t->Textured(1), 1);
  EXPECT_EQ(t->Term(1), 1.0);
}

// 40 x 40 pixels of levels 95 and 105 in equal numbers, shuffled: uniform, variance 25.
std::unique_ptr<ImageGris> BalancedNoise() {
  std::vector<int> values(1600);
  for (int i = 0; i < 1600; ++i) values[i] = i % 2 == 0 ? 95 : 105;
  std::mt19937 rng(17);
  std::shuffle(values.begin(), values.end(), rng);
  return FromFunction(40, 40, [&](int x, int y) { return values[y * 40 + x]; });
}

TEST(AnalyserClasse, UniformClassGetsItsDeviationOverHalfTheRange) {
  auto t = SameImageTables(BalancedNoise(), Filled(40, 40, 0));
  const std::string report = t->Analyse(0, 3, 0, 1);
  EXPECT_EQ(t->Textured(0), 0);
  EXPECT_NEAR(t->Term(0), 5 / 127.5, 1e-15);
  EXPECT_NE(report.find("<< Classe 0 consideree comme uniforme >>\nNombre de pixels : 1600\nHomogeneite : "),
            std::string::npos)
      << report;
  EXPECT_EQ(t->Windows(0), 38 * 38);
  EXPECT_EQ(Dots(t->Analyse(0, 3, 0, 0)), 4);
}

TEST(AnalyserClasse, OtherHomogeneityModeUsesTheInternalContrast) {
  auto t = SameImageTables(BalancedNoise(), Filled(40, 40, 0));
  t->Analyse(0, 3, 1, 0);
  EXPECT_EQ(t->Term(0), t->Classes().ContrasteInterneLabel(t->Label(), 0, 3));
  EXPECT_GT(t->Term(0), 0.0);
}

TEST(AnalyserClasse, TexturedClassWithOneWindowHasFullVariation) {
  auto t = SameImageTables(FromFunction(8, 8, [](int x, int) { return 20 * x; }),
                           FromFunction(8, 8, [](int x, int y) { return x >= 2 && x <= 4 && y >= 2 && y <= 4; }));
  ASSERT_EQ(t->K(), 2);  // class 1: the 3 x 3 block
  const std::string dots = t->Analyse(1, 3, 0, 0);
  EXPECT_EQ(t->Windows(1), 1);
  EXPECT_EQ(t->Textured(1), 1);
  EXPECT_EQ(t->Term(1), 1.0);
  EXPECT_EQ(dots, ".....");
}

TEST(AnalyserClasse, TexturedClassIsClusteredAndItsSignatureIsCentred) {
  // A ramp with a two-period modulation: textured, many windows of two kinds.
  auto t = SameImageTables(
      FromFunction(20, 12, [](int x, int y) { return (x < 10 ? 12 * x : 100 + 60 * (x % 2)) + y; }), Filled(20, 12, 0));
  const std::string report = t->Analyse(0, 3, 0, 1);
  EXPECT_EQ(t->Textured(0), 1);
  EXPECT_EQ(t->Windows(0), 18 * 10);
  EXPECT_NE(report.find(">>>>>>>> Classification methode nuees dynamiques\n"), std::string::npos);
  EXPECT_EQ(t->Term(0), 1.0);  // the two halves differ in texture
  for (int c = 0; c < 13; ++c) EXPECT_NEAR(t->Signature(0, c), 0.0, 1e-12) << c;
  EXPECT_EQ(t->Signature(0, 13), 0.0);
  EXPECT_EQ(Dots(t->Analyse(0, 3, 0, 0)), 6);
}

TEST(AnalyserClasse, WindowAcceptanceNeedsMoreThanSquareOfSideMinusOne) {
  // Class 1 spans the 3 x 3 box (2..4, 2..4), so only the window at (2, 2) is tried: its four corners and its
  // centre (5 > 4 pixels) are accepted, the corners alone (4) are not.
  auto texture = [](int x, int y) { return (x * 31 + y * 17) % 200; };
  auto corners = [](int x, int y) { return (x == 2 || x == 4) && (y == 2 || y == 4); };
  auto five = SameImageTables(FromFunction(9, 9, texture),
                              FromFunction(9, 9, [&](int x, int y) { return corners(x, y) || (x == 3 && y == 3); }));
  five->Analyse(1, 3, 0, 0);
  EXPECT_EQ(five->Windows(1), 1);
  auto four = SameImageTables(FromFunction(9, 9, texture), FromFunction(9, 9, corners));
  four->Analyse(1, 3, 0, 0);
  EXPECT_EQ(four->Windows(1), 0);
  // Three full columns: windows at R = 3 only (the scan stops at max - a / 2), P = 0..6.
  auto column = SameImageTables(FromFunction(9, 9, texture),
                                FromFunction(9, 9, [](int x, int) { return x >= 3 && x <= 5 ? 1 : 0; }));
  column->Analyse(1, 3, 0, 0);
  EXPECT_EQ(column->Windows(1), 7);
}

// A class of one grey level has no spread: the uniformity test calls it textured, its windows are all alike, the
// two clusters coincide (distance 0, spreads 0) and the variation is 1.
TEST(AnalyserClasse, FlatClassIsTexturedWithFullVariation) {
  auto t = SameImageTables(Filled(10, 10, 90), Filled(10, 10, 0));
  t->Analyse(0, 3, 0, 0);
  EXPECT_EQ(t->Textured(0), 1);
  EXPECT_EQ(t->Windows(0), 8 * 8);
  EXPECT_EQ(t->Term(0), 1.0);
  for (int c = 0; c < 13; ++c) EXPECT_EQ(t->Signature(0, c), 0.0);
}

// A window wider or taller than the image would let class 0 accept windows of outside pixels, more than the table
// holds (one vector per pixel): both entry points refuse it before printing or writing anything.
TEST(AnalyserClasseDeathTest, WindowLargerThanTheImageIsRefusedBeforeAnything) {
  const struct {
    int a;
    int width;
    int height;
  } cases[] = {{20, 6, 6}, {7, 6, 8}, {7, 8, 6}};
  for (const auto& c : cases) {
    auto t = SameImageTables(FromFunction(c.width, c.height, [](int x, int y) { return 10 * x + y; }),
                             FromFunction(c.width, c.height, [](int x, int y) { return x == 0 && y == 0 ? 9 : 4; }));
    const std::string size = std::to_string(c.width) + " x " + std::to_string(c.height);
    const std::string tail =
        " : fenetre de taille " + std::to_string(c.a) + " plus grande que l'image \\(" + size + "\\)\n$";
    // Standard output joins standard error, so that the pattern also proves that nothing was printed first.
    EXPECT_EXIT_WITH_STDOUT(t->Analyse(0, c.a, 0, 1), 1, "^Analyser_Classe" + tail) << size;
    EXPECT_EXIT_WITH_STDOUT(t->AnalyseAll(c.a, 0, 1), 1, "^Analyser_Classes" + tail) << size;
  }
}

// A caller that survives refusals gets the refusal as a Failure, with nothing printed and the tables untouched.
TEST(AnalyserClasse, WindowLargerThanTheImageThrowsForACallerThatAsks) {
  auto t = SameImageTables(FromFunction(6, 4, [](int x, int y) { return 10 * x + y; }),
                           FromFunction(6, 4, [](int x, int) { return x < 3 ? 0 : 1; }));
  testing::internal::CaptureStdout();
  const auto failure = korvane_test::FailureOf([&] { t->AnalyseAll(5, 0, 1); });
  ASSERT_TRUE(failure.has_value()) << "no refusal";
  EXPECT_EQ(failure->kind(), korvane::FailureKind::Argument);
  EXPECT_EQ(failure->text(), "Analyser_Classes : fenetre de taille 5 plus grande que l'image (6 x 4)\n");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(t->Windows(0), 0);
  EXPECT_EQ(t->Windows(1), 0);
}

// The largest windows that fit are analysed: a side equal to the width or the height.
TEST(AnalyserClasse, WindowAsLargeAsTheImageIsAnalysed) {
  auto t = SameImageTables(FromFunction(6, 8, [](int x, int y) { return 10 * x + y; }),
                           FromFunction(6, 8, [](int x, int y) { return x == 0 && y == 0 ? 9 : 4; }));
  t->Analyse(0, 6, 0, 0);
  EXPECT_GE(t->Windows(0), 1);
  EXPECT_LE(t->Windows(0), 6 * 8);
}

}  // namespace
