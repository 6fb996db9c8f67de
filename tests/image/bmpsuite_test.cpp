// Every file of the BMP Suite through the 8-bit reader and both 24-bit readers: each is either read with the
// right pixels or refused with a clear message, never a crash or a silent misreading.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/bmp_builder.h"
#include "support/exit_guard.h"
#include "support/test_support.h"
#include <korvane/image/bmp_messages.h>
#include <korvane/image/image_couleur.h>
#include <korvane/image/image_gris.h>

namespace {

using korvane_test::ExactLine;
using korvane_test::TestDataPath;

// 8-bit files holding the picture of g/pal8.bmp (127 x 64, same indices and colours) in other layouts: OS/2
// headers, V4/V5 headers, top-down rows, pixel offsets with a gap, palettes of other lengths.
const std::set<std::string> kPal8MemeImage = {
    "g/pal8-0.bmp",         "g/pal8.bmp",         "g/pal8os2.bmp",    "g/pal8topdown.bmp",    "g/pal8v4.bmp",
    "g/pal8v5.bmp",         "q/pal8offs.bmp",     "q/pal8os2-hs.bmp", "q/pal8os2-sz.bmp",     "q/pal8os2sp.bmp",
    "q/pal8os2v2-40sz.bmp", "q/pal8os2v2-sz.bmp", "q/pal8os2v2.bmp",  "q/pal8oversizepal.bmp"};

struct Taille {
  int largeur, hauteur;
};

// Other 8-bit files that are read: other pictures or sizes (a grey version, other widths, indices past the
// palette, which are kept as the file has them).
const std::vector<std::pair<std::string, Taille>> kPal8Autres = {
    {"g/pal8gs.bmp", {127, 64}},   {"g/pal8nonsquare.bmp", {127, 32}}, {"g/pal8w124.bmp", {124, 61}},
    {"g/pal8w125.bmp", {125, 62}}, {"g/pal8w126.bmp", {126, 63}},      {"b/pal8badindex.bmp", {127, 64}}};

// 24-bit files holding the pixels of g/rgb24.bmp (palette before the rows, V4/V5 headers with profiles).
const std::set<std::string> kRgb24MemeImage = {"g/rgb24.bmp", "g/rgb24pal.bmp", "q/rgb24largepal.bmp",
                                               "q/rgb24lprof.bmp", "q/rgb24prof.bmp"};
// Its pixel values are those of another colour space (the profile says which): read as they stand.
const char kRgb24AutreEspace[] = "q/rgb24prof2.bmp";

// Refusals other than "not 8 bits" / "not 24 bits".
const char* Refus8(const std::string& name) {
  static const std::vector<std::pair<std::string, const char*>> table = {
      {"b/badrle.bmp", korvane::kMsgCompresse},      {"b/badrlebis.bmp", korvane::kMsgCompresse},
      {"b/badrleter.bmp", korvane::kMsgCompresse},   {"b/rletopdown.bmp", korvane::kMsgCompresse},
      {"g/pal8rle.bmp", korvane::kMsgCompresse},     {"q/pal8rlecut.bmp", korvane::kMsgCompresse},
      {"q/pal8rletrns.bmp", korvane::kMsgCompresse}, {"b/badpalettesize.bmp", korvane::kMsgPositionPixels},
      {"q/pal8os2v2-16.bmp", korvane::kMsgEntete},   {"x/ba-bm.bmp", korvane::kMsgNonBmp}};
  for (const auto& entry : table) {
    if (entry.first == name) return entry.second;
  }
  return korvane::kMsgNon8Bits;
}

const char* Refus24(const std::string& name) {
  static const std::vector<std::pair<std::string, const char*>> table = {{"b/reallybig.bmp", korvane::kMsgTronque},
                                                                         {"q/rgb24rle24.bmp", korvane::kMsgCompresse},
                                                                         {"q/pal8os2v2-16.bmp", korvane::kMsgEntete},
                                                                         {"x/ba-bm.bmp", korvane::kMsgNonBmp}};
  for (const auto& entry : table) {
    if (entry.first == name) return entry.second;
  }
  return korvane::kMsgNon24Bits;
}

// "g/pal8.bmp" style names of every file of the suite.
std::vector<std::string> FichiersSuite() {
  std::vector<std::string> names;
  const std::filesystem::path root = TestDataPath("bmpsuite");
  for (const char* folder : {"b", "g", "q", "x"}) {
    for (const auto& entry : std::filesystem::directory_iterator(root / folder)) {
      names.push_back(std::string(folder) + "/" + entry.path().filename().string());
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string Chemin(const std::string& name) { return TestDataPath("bmpsuite/" + name); }

TEST(BmpSuite, EveryFileIsVisited) { EXPECT_EQ(FichiersSuite().size(), 91u); }

TEST(BmpSuiteDeathTest, EightBitReader) {
  const ImageGris ref(Chemin("g/pal8.bmp").c_str());
  for (const std::string& name : FichiersSuite()) {
    const std::string path = Chemin(name);
    const auto other =
        std::find_if(kPal8Autres.begin(), kPal8Autres.end(), [&](const auto& entry) { return entry.first == name; });
    if (kPal8MemeImage.count(name) > 0) {
      const ImageGris img(path.c_str());
      ASSERT_EQ(img.GetLargeur(), 127) << name;
      ASSERT_EQ(img.GetHauteur(), 64) << name;
      for (int x = 0; x < 127; ++x) {
        for (int y = 0; y < 64; ++y) {
          const int v = img.GetPixel(x, y);
          ASSERT_EQ(v, ref.GetPixel(x, y)) << name << " " << x << "," << y;
          ASSERT_EQ(std::memcmp(img.palette[v], ref.palette[v], 3), 0) << name << " colour " << v;
        }
      }
    } else if (other != kPal8Autres.end()) {
      const ImageGris img(path.c_str());
      EXPECT_EQ(img.GetLargeur(), other->second.largeur) << name;
      EXPECT_EQ(img.GetHauteur(), other->second.hauteur) << name;
    } else {
      EXPECT_EXIT(ImageGris(path.c_str()), testing::ExitedWithCode(1), ExactLine(Refus8(name))) << name;
    }
  }
}

TEST(BmpSuiteDeathTest, TwentyFourBitReaders) {
  const ImageCouleur ref(Chemin("g/rgb24.bmp").c_str());
  for (const std::string& name : FichiersSuite()) {
    const std::string path = Chemin(name);
    if (kRgb24MemeImage.count(name) > 0 || name == kRgb24AutreEspace) {
      const ImageCouleur validated(path.c_str());
      ImageCouleur plain(1, 1);
      plain.ReadBmp(path.c_str());
      for (const ImageCouleur* img : {&validated, static_cast<const ImageCouleur*>(&plain)}) {
        ASSERT_EQ(img->GetLargeur(), 127) << name;
        ASSERT_EQ(img->GetHauteur(), 64) << name;
        if (name == kRgb24AutreEspace) continue;
        for (int x = 0; x < 127; ++x) {
          for (int y = 0; y < 64; ++y) ASSERT_EQ(img->GetPixel(x, y), ref.GetPixel(x, y)) << name;
        }
      }
    } else {
      EXPECT_EXIT(ImageCouleur(path.c_str()), testing::ExitedWithCode(1), ExactLine(Refus24(name))) << name;
      ImageCouleur plain(1, 1);
      EXPECT_EXIT(plain.ReadBmp(path.c_str()), testing::ExitedWithCode(1), ExactLine(Refus24(name))) << name;
    }
  }
}

TEST(BmpSuite, FilesReadAreWrittenBackConsistently) {
  korvane_test::ScratchDir dir;
  std::vector<std::string> names(kPal8MemeImage.begin(), kPal8MemeImage.end());
  for (const auto& entry : kPal8Autres) names.push_back(entry.first);
  for (const std::string& name : names) {
    const ImageGris img(Chemin(name).c_str());
    img.WriteBmp("out.bmp");
    const std::string bytes = korvane_test::ReadFileBytes("out.bmp");
    const size_t rowLength = static_cast<size_t>((img.GetLargeur() + 3) / 4 * 4);
    EXPECT_EQ(bytes.size(), 1078 + rowLength * static_cast<size_t>(img.GetHauteur())) << name;
    const ImageGris back("out.bmp");
    for (int x = 0; x < img.GetLargeur(); ++x) {
      for (int y = 0; y < img.GetHauteur(); ++y) ASSERT_EQ(back.GetPixel(x, y), img.GetPixel(x, y)) << name;
    }
    back.WriteBmp("again.bmp");
    EXPECT_EQ(korvane_test::ReadFileBytes("again.bmp"), bytes) << name;
  }
}

}  // namespace
