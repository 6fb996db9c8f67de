/*
 * Tests the series segmentation, which reads the images "./<base><i>.bmp" for i from 1 to n,
 * classifies each pixel into K classes from features computed over a window of side w, and writes
 * a class map. The in-memory SegmentSeries is checked against it. Helpers write synthetic BMPs,
 * build option sets and run Segmenter_Serie with stdout captured. Every test that touches files
 * first creates a ScratchDir. Death tests expect exit code 1 and an error line printed to stdout.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <set>
#include <string>

#include "support/exit_guard.h"
#include "support/images.h"
#include "support/test_support.h"
#include <korvane/base/failure.h>
#include <korvane/image/image_gris.h>
#include <korvane/segmentation/image_series.h>
#include <korvane/segmentation/series_steps.h>
#include <korvane/surface/image_series.h>

namespace {

using korvane_test::FileExists;
using korvane_test::ReadFileBytes;
using korvane_test::ScratchDir;

// Fills a width x height image from the level function of (x, y) and writes it as a BMP; tests
// pass paths of the form "./<base><i>.bmp" so that Segmenter_Serie finds them.
void EcrireImage(const std::string& path, int largeur, int hauteur, const std::function<int(int, int)>& niveau) {
  korvane_test::FromFunction(largeur, hauteur, niveau)->WriteBmp(path.c_str());
}

// Value-initialised with {}, so every feature and pre-filter switch other than the grey level
// stays 0.
OptionsSerie SeulementNiveau() {
  OptionsSerie options{};
  options.niveauGris = 1;
  return options;
}

// A switch counts only when it is 1: the refused case "switch 2 is off" shows that a value of 2
// selects nothing.
OptionsSerie Textures() {
  OptionsSerie options{};
  options.moyenne = 1;
  options.ecartType = 1;
  options.plages = 1;
  options.cooccurrence = 1;
  options.profilRadial = 1;
  options.niveauGris = 1;
  return options;
}

// Arguments reach Segmenter_Serie in its order (base, n, K, w, b, c, options, output); only the
// console text is returned, and the class map is left on disk for the caller to read.
std::string Lancer(const char* base, int n, int K, int w, const OptionsSerie& options, const char* output,
                   double b = 95.0, double c = 95.0) {
  testing::internal::CaptureStdout();
  Segmenter_Serie(base, n, K, w, b, c, options, output);
  return testing::internal::GetCapturedStdout();
}

// Left six columns at 10, right two columns at 200 (-56 as a signed level).
int DeuxBandes(int x, int) { return x < 6 ? 10 : 200; }

// A zero count, class number or window side is not fatal: only the data error line is printed and
// no map is written. By contrast, K = 1 or a count of -1 ends the process (see the refused cases
// below).
TEST(SegmenterSerie, ZeroCountOrWindowPrintsDataErrorOnly) {
  ScratchDir scratch;
  const OptionsSerie options = SeulementNiveau();
  for (const auto& [n, K, w] : {std::tuple{0, 2, 1}, std::tuple{1, 0, 1}, std::tuple{1, 2, 0}}) {
    EXPECT_EQ(Lancer("absent", n, K, w, options, "out.bmp"), "Données erronées !\n");
  }
  EXPECT_FALSE(FileExists("out.bmp"));
}

// Which band gets 0 and which gets 255 is not fixed, so the two corner levels are compared as a
// set, and then every pixel is checked against the level of its band.
TEST(SegmenterSerie, OneImageOfTwoLevelsGivesTheExtremeLevels) {
  ScratchDir scratch;
  EcrireImage("./bandes1.bmp", 8, 8, DeuxBandes);
  EXPECT_EQ(Lancer("bandes", 1, 2, 1, SeulementNiveau(), "carte.bmp"), "Traitement finit. Resultat : carte.bmp\n");
  ImageGris carte("carte.bmp");
  const int gauche = carte.GetPixel(0, 0);
  const int droite = carte.GetPixel(7, 0);
  EXPECT_EQ(std::set<int>({gauche, droite}), std::set<int>({0, 255}));
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) ASSERT_EQ(carte.GetPixel(x, y), x < 6 ? gauche : droite) << x << "," << y;
  }
}

// The second image adds noise of 0 to 2 to each level and alters two palette entries and the
// horizontal resolution. The map carries those values, so its header and palette are the ones read
// with image n, while its pixels still take only the two class levels.
TEST(SegmenterSerie, ClassMapKeepsTheHeaderAndPaletteOfTheLastImage) {
  ScratchDir scratch;
  EcrireImage("./s1.bmp", 8, 6, DeuxBandes);
  const auto image = korvane_test::FromFunction(8, 6, [](int x, int y) { return DeuxBandes(x, y) + (x + y) % 3; });
  ImageGris& derniere = *image;
  derniere.palette[0][0] = 77;
  derniere.palette[255][2] = 9;
  derniere.biXPelsPerMeter = 1234;
  derniere.WriteBmp("./s2.bmp");
  Lancer("s", 2, 2, 1, SeulementNiveau(), "carte.bmp");
  const ImageGris carte("carte.bmp");
  EXPECT_EQ(carte.palette[0][0], 77);
  EXPECT_EQ(carte.palette[255][2], 9);
  EXPECT_EQ(carte.biXPelsPerMeter, 1234);
  std::set<int> niveaux;
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 8; ++x) niveaux.insert(carte.GetPixel(x, y));
  }
  EXPECT_EQ(niveaux, std::set<int>({0, 255}));
}

// With multiSeuillage on and a radius of 0, each input i leaves "./pf<i>_ms.bmp" behind. Its bytes
// must equal those of MultiSeuillage(0) applied to the input and written, and the map is built
// from these filtered images. The images are 64 x 64 because the 31 x 40 multi-thresholding test
// shows that a smaller image comes out all black.
TEST(SegmenterSerie, PreFilteredImagesStayAndAreTheOnesUsed) {
  ScratchDir scratch;
  // Levels 60..64 left of column 40 and 180..184 from column 40 on; the second image is the
  // negative of the first.
  auto niveau = [](int x, int y) { return (x < 40 ? 60 : 180) + (x * 7 + y * 3) % 5; };
  EcrireImage("./pf1.bmp", 64, 64, niveau);
  EcrireImage("./pf2.bmp", 64, 64, [&](int x, int y) { return 255 - niveau(x, y); });
  OptionsSerie options = SeulementNiveau();
  options.multiSeuillage = 1;
  options.rayonMultiSeuillage = 0;
  EXPECT_EQ(Lancer("pf", 2, 3, 3, options, "carte.bmp"), "Traitement finit. Resultat : carte.bmp\n");
  for (int i = 1; i <= 2; ++i) {
    const std::string filtre = "./pf" + std::to_string(i) + "_ms.bmp";
    ASSERT_TRUE(FileExists(filtre));
    ImageGris attendu(("./pf" + std::to_string(i) + ".bmp").c_str());
    attendu.MultiSeuillage(0);
    attendu.WriteBmp("attendu.bmp");
    EXPECT_EQ(ReadFileBytes(filtre), ReadFileBytes("attendu.bmp")) << filtre;
  }
  // The filtered images hold two levels, so the map separates exactly the two halves.
  const ImageGris carte("carte.bmp");
  // Every pixel must match the corner level of its own side, which pins the class boundary at
  // column 40 in every row.
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) ASSERT_EQ(carte.GetPixel(x, y), carte.GetPixel(x < 40 ? 0 : 63, 0)) << x << "," << y;
  }
  EXPECT_NE(carte.GetPixel(0, 0), carte.GetPixel(63, 0));
}

TEST(SegmenterSerie, EveryFeatureOnATexturedPair) {
  ScratchDir scratch;
  // Left: flat 100; right: a fine checkerboard 40/220 (a texture with the same mean level range).
  auto niveau = [](int x, int y) { return x < 16 ? 100 : ((x + y) % 2 == 0 ? 40 : 220); };
  EcrireImage("./tx1.bmp", 32, 24, niveau);
  // Windows of side 5 reach two columns on each side, so the columns 14..17 mix flat and
  // checkerboard pixels. The checks below skip 13..18, one column of margin beyond that band. K =
  // 3 leaves room for a third class there.
  EXPECT_EQ(Lancer("tx", 1, 3, 5, Textures(), "carte.bmp"), "Traitement finit. Resultat : carte.bmp\n");
  const ImageGris carte("carte.bmp");
  // Away from the boundary band (windows of side 5 straddle it), each side is one class.
  for (int y = 0; y < 24; ++y) {
    for (int x = 0; x < 13; ++x) ASSERT_EQ(carte.GetPixel(x, y), carte.GetPixel(0, 0)) << x << "," << y;
    for (int x = 19; x < 32; ++x) ASSERT_EQ(carte.GetPixel(x, y), carte.GetPixel(31, 0)) << x << "," << y;
  }
  EXPECT_NE(carte.GetPixel(0, 0), carte.GetPixel(31, 0));
}

// With 200-character names, both the printed message and the file written must carry the whole
// output name.
TEST(SegmenterSerie, LongBaseNameIsNotTruncated) {
  ScratchDir scratch;
  const std::string base(200, 'b');
  EcrireImage("./" + base + "1.bmp", 8, 8, DeuxBandes);
  const std::string sortie = std::string(200, 'o') + ".bmp";
  EXPECT_EQ(Lancer(base.c_str(), 1, 2, 1, SeulementNiveau(), sortie.c_str()),
            "Traitement finit. Resultat : " + sortie + "\n");
  EXPECT_TRUE(FileExists(sortie));
}

// One refused call: a label for the failure output, the arguments, a change applied to the
// grey-level-only options, and the expected message as a regular expression (dots and parentheses
// are escaped).
struct CasRefuse {
  const char* nom;
  int n, K, w;
  double b, c;
  std::function<void(OptionsSerie&)> options;
  const char* message;
};

// The limits shown: 1..74 images, 2..19 classes, an odd positive side, b and c above 0, at least
// one feature at 1, and co-occurrence only with a side of 3 or more. r3 is 9 pixels wide against
// 8, so only a count of 3 reaches it, and a side of 9 exceeds the 8 x 8 images.
TEST(SegmenterSerieDeathTest, BrokenLimitsAreRefusedWithAMessage) {
  ScratchDir scratch;
  EcrireImage("./r1.bmp", 8, 8, DeuxBandes);
  EcrireImage("./r2.bmp", 8, 8, DeuxBandes);
  EcrireImage("./r3.bmp", 9, 8, DeuxBandes);
  const CasRefuse cas[] = {
      {"75 images", 75, 2, 1, 95, 95, [](OptionsSerie&) {}, "nombre d'images hors de 1\\.\\.74 : 75"},
      {"negative count", -1, 2, 1, 95, 95, [](OptionsSerie&) {}, "nombre d'images hors de 1\\.\\.74 : -1"},
      {"20 classes", 1, 20, 1, 95, 95, [](OptionsSerie&) {}, "nombre de classes hors de 2\\.\\.19 : 20"},
      {"1 class", 1, 1, 1, 95, 95, [](OptionsSerie&) {}, "nombre de classes hors de 2\\.\\.19 : 1"},
      {"even window", 1, 2, 4, 95, 95, [](OptionsSerie&) {}, "le cote de la fenetre doit etre impair et positif : 4"},
      {"b zero", 1, 2, 1, 0, 95, [](OptionsSerie&) {}, "les pourcentages b et c doivent etre positifs : b = 0, c = 95"},
      {"c negative", 1, 2, 1, 95, -5, [](OptionsSerie&) {},
       "les pourcentages b et c doivent etre positifs : b = 95, c = -5"},
      {"no feature", 1, 2, 1, 95, 95, [](OptionsSerie& o) { o.niveauGris = 0; }, "aucun attribut choisi"},
      {"switch 2 is off", 1, 2, 1, 95, 95, [](OptionsSerie& o) { o.niveauGris = 2; }, "aucun attribut choisi"},
      {"co-occurrence, side 1", 1, 2, 1, 95, 95, [](OptionsSerie& o) { o.cooccurrence = 1; },
       "la cooccurrence du voisinage demande une fenetre de cote 3 au moins"},
      {"window too large", 2, 2, 9, 95, 95, [](OptionsSerie&) {}, "fenetre de cote 9 plus grande que les images"},
      {"unequal sizes", 3, 2, 1, 95, 95, [](OptionsSerie&) {}, "l'image \\./r3\\.bmp \\(9 x 8\\) n'a pas la taille"},
  };
  for (const CasRefuse& c : cas) {
    OptionsSerie options = SeulementNiveau();
    c.options(options);
    // The expected output is the line "affichage de l'erreur" followed by the message prefixed
    // with "Segmenter_Serie : ".
    EXPECT_EXIT_WITH_STDOUT(Segmenter_Serie("r", c.n, c.K, c.w, c.b, c.c, options, "carte.bmp"), 1,
                            std::string("affichage de l'erreur\nSegmenter_Serie : ") + c.message)
        << c.nom;
  }
}

// All limits are valid here, so the exit comes from the BMP reader's open failure, not from
// Segmenter_Serie's own checks.
TEST(SegmenterSerieDeathTest, MissingImageEndsThroughTheReader) {
  ScratchDir scratch;
  EXPECT_EXIT(Segmenter_Serie("absent", 1, 2, 1, 95, 95, SeulementNiveau(), "carte.bmp"), testing::ExitedWithCode(1),
              "ReadBmp: Erreur d'ouverture de fichier");
}

// FichierLisible answers 1 for a file present in the scratch directory and 0 for an absent one.
TEST(FichierLisible, ExistingAndMissingFiles) {
  ScratchDir scratch;
  EcrireImage("present.bmp", 2, 2, DeuxBandes);
  EXPECT_EQ(FichierLisible("present.bmp"), 1);
  EXPECT_EQ(FichierLisible("absent.bmp"), 0);
}

}  // namespace

namespace {

// The series held in memory gives the class map that Segmenter_Serie writes, with and without pre-filtering, and
// leaves no file behind.
TEST(SegmentSeries, InMemoryGivesTheWrittenClassMap) {
  const korvane_test::ScratchDir scratch;
  // Image i tiles 6 x 5 blocks in three level steps of 60 + 20i, plus noise of 0..4, so each image
  // has its own contrast.
  const auto niveau = [](int i) {
    return [i](int x, int y) { return ((x / 6 + y / 5) % 3) * (60 + 20 * i) + ((x * 7 + y * 3 + i) % 5); };
  };
  for (int i = 1; i <= 3; ++i) EcrireImage("m" + std::to_string(i) + ".bmp", 36, 30, niveau(i));
  // Both runs are compared: without pre-filtering, and with multiSeuillage, which filters the
  // images before the features are taken.
  for (const int prefilter : {0, 1}) {
    OptionsSerie options = Textures();
    options.multiSeuillage = prefilter;
    testing::internal::CaptureStdout();
    Segmenter_Serie("m", 3, 3, 3, 90, 90, options, "carte.bmp");
    // The file-based run's console text is discarded; only its written map matters.
    testing::internal::GetCapturedStdout();
    std::vector<std::unique_ptr<ImageGris>> images;
    for (int i = 1; i <= 3; ++i)
      images.push_back(std::make_unique<ImageGris>(("m" + std::to_string(i) + ".bmp").c_str()));
    testing::internal::CaptureStdout();
    // SegmentSeries takes ownership of the images and returns one label per pixel in row-major
    // order (index y * 36 + x). Unlike Segmenter_Serie, it prints no "Traitement" line.
    const std::vector<int> labels = korvane::SegmentSeries(std::move(images), 3, 3, 90, 90, options);
    EXPECT_EQ(testing::internal::GetCapturedStdout().find("Traitement"), std::string::npos);
    const ImageGris carte("carte.bmp");
    ASSERT_EQ(labels.size(), 36u * 30u);
    for (int y = 0; y < 30; ++y) {
      for (int x = 0; x < 36; ++x) {
        // SeriesClassLevel turns a label and the class count into the grey level that
        // Segmenter_Serie writes for it.
        ASSERT_EQ(korvane::SeriesClassLevel(labels[y * 36 + x], 3), carte.GetPixel(x, y)) << prefilter;
      }
    }
  }
}

// Where Segmenter_Serie only prints the data error for a zero count, SegmentSeries throws a
// failure carrying the same text prefixed with the function name. For unequal sizes it names the
// image by its position (2) instead of a path.
TEST(SegmentSeries, RefusesWhatSegmenterSeriePassesOverOrRefuses) {
  const auto none = [] { return std::vector<std::unique_ptr<ImageGris>>{}; };
  const auto failure =
      korvane_test::FailureOf([&] { korvane::SegmentSeries(none(), 2, 3, 90, 90, SeulementNiveau()); });
  ASSERT_TRUE(failure.has_value()) << "returned";
  EXPECT_STREQ(failure->what(), "Segmenter_Serie : Données erronées !");
  std::vector<std::unique_ptr<ImageGris>> unequal;
  unequal.push_back(std::make_unique<ImageGris>(8, 8));
  unequal.push_back(std::make_unique<ImageGris>(9, 8));
  const auto unequalFailure =
      korvane_test::FailureOf([&] { korvane::SegmentSeries(std::move(unequal), 2, 3, 90, 90, SeulementNiveau()); });
  ASSERT_TRUE(unequalFailure.has_value()) << "returned";
  EXPECT_STREQ(unequalFailure->what(), "Segmenter_Serie : l'image 2 (9 x 8) n'a pas la taille de la premiere (8 x 8)");
}

}  // namespace
