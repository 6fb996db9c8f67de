/*
 * Tests the 24-bit ImageCouleur: header values of blank images, packing of red, green and blue
 * into one int, and bounds checks that end the process. Also covers whole-image counts, and the
 * recolouring, grey conversion, red-plane copy and false-colour labelling that write into a
 * destination image. Random recolouring is checked against a slow reference that rebuilds its
 * generator step by step.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "support/images.h"
#include "support/test_support.h"
#include <korvane/image/image_couleur.h>
#include <korvane/image/image_gris.h>

namespace {

// Rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes, padded to 16, so 2 rows give
// 32 and the file is 54 + 32 = 86. A 1 x 1 image gives 3 bytes padded to 4, so 58.
TEST(ImageCouleur, BlankImageHeader) {
  const struct {
    int w, h;
    uint32_t sizeImage, fileSize;
  } cases[] = {{5, 2, 32, 86}, {4, 2, 24, 78}, {1, 1, 4, 58}, {3, 3, 36, 90}};
  for (const auto& c : cases) {
    ImageCouleur img(c.w, c.h);
    EXPECT_EQ(img.biSizeImage, c.sizeImage) << c.w;
    EXPECT_EQ(img.bfSize, c.fileSize) << c.w;
    EXPECT_EQ(img.bfOffBits, 54u);
    EXPECT_EQ(img.biBitCount, 24);
    EXPECT_EQ(img.biXPelsPerMeter, 2834);
    for (int x = 0; x < c.w; ++x) {
      for (int y = 0; y < c.h; ++y) EXPECT_EQ(img.GetPixel(x, y), 0);
    }
  }
}

TEST(ImageCouleur, PixelValuesRoundTripAndNegativesKeepTheirLowBytes) {
  ImageCouleur img(3, 2);
  // Values pack red * 65536 + green * 256 + blue.
  const int v = 1 * 65536 + 2 * 256 + 3;
  img.SetPixel(0, 0, v);
  EXPECT_EQ(img.GetPixel(0, 0), v);
  img.SetPixel(2, 1, 16777215);
  EXPECT_EQ(img.GetPixel(2, 1), 16777215);
  img.SetPixel(1, 1, -1);
  // -1 stores blue -1, whose low byte is 255. Green and red come from -1 / 256 = 0 by truncating
  // division, so the read gives back 255.
  EXPECT_EQ(img.GetPixel(1, 1), 255);
  img.SetPixel(1, 0, -65536 - 256 - 1);  // blue -1, green -1, red -1 after truncating divisions
  EXPECT_EQ(img.GetPixel(1, 0), 16777215);
  img.SetPixel(1, 0, 16777216 + 5);  // red byte keeps its low 8 bits
  EXPECT_EQ(img.GetPixel(1, 0), 5);
}

// A row stored at once holds what pixel-by-pixel stores give, negative and oversized values included.
TEST(ImageCouleur, RowStoreEqualsPixelStores) {
  // The image is two columns wider than the values, so its last two columns stay 0 in both images;
  // this checks that SetLigne writes only the count it is given.
  const std::vector<int> values = {0, 1, 255, 256, 65535, 65536, 16777215, 16777216 + 5, -1, -65536 - 256 - 1, -300};
  const int w = static_cast<int>(values.size()) + 2;
  ImageCouleur byRow(w, 3), byPixel(w, 3);
  for (int y = 0; y < 3; ++y) {
    byRow.SetLigne(y, values.data(), static_cast<int>(values.size()));
    for (size_t x = 0; x < values.size(); ++x) byPixel.SetPixel(static_cast<int>(x), y, values[x]);
  }
  for (int x = 0; x < w; ++x) {
    for (int y = 0; y < 3; ++y) EXPECT_EQ(byRow.GetPixel(x, y), byPixel.GetPixel(x, y)) << x << "," << y;
  }
}

// Every access outside the planes ends the process with code 1 and one fixed line, unlike the grey
// image, which reads 0 there.
TEST(ImageCouleurDeathTest, PixelAccessOutsideTheImageEndsTheProcess) {
  ImageCouleur img(4, 3);
  const char* re = "^Probleme acces pixels hors limites\n$";
  EXPECT_EXIT(img.GetPixel(4, 0), testing::ExitedWithCode(1), re);
  EXPECT_EXIT(img.GetPixel(0, 3), testing::ExitedWithCode(1), re);
  EXPECT_EXIT(img.GetPixel(-1, 0), testing::ExitedWithCode(1), re);
  EXPECT_EXIT(img.SetPixel(0, -1, 1), testing::ExitedWithCode(1), re);
  EXPECT_EXIT(img.SetPixel(4, 2, 1), testing::ExitedWithCode(1), re);
  const int row[5] = {1, 2, 3, 4, 5};
  EXPECT_EXIT(img.SetLigne(0, row, 5), testing::ExitedWithCode(1), re);
  EXPECT_EXIT(img.SetLigne(3, row, 1), testing::ExitedWithCode(1), re);
  // A header widened by hand does not widen the planes.
  img.biWidth = 100;
  EXPECT_EXIT(img.GetPixel(50, 0), testing::ExitedWithCode(1), re);
}

TEST(ImageCouleurDeathTest, ImpossibleSizesEndWithTheMemoryMessage) {
  EXPECT_EXIT(ImageCouleur(-3, 2), testing::ExitedWithCode(1), "^Pas assez de memoire pour \\(-3 x 2\\)\n$");
  // With only the height negative, the message shows a width of 4 for the requested 3, while a
  // negative width is shown as given.
  EXPECT_EXIT(ImageCouleur(3, -2), testing::ExitedWithCode(1), "^Pas assez de memoire pour \\(4 x -2\\)\n$");
}

// Column (0, 1), (0, 2), (1, 1) and (2, 0) are set, so 5 pixels stay 0 and the distinct values are
// 0, 12 and 70000.
TEST(ImageCouleur, WholeImageOperations) {
  ImageCouleur img(3, 3);
  img.SetPixel(2, 0, 70000);
  img.SetPixel(0, 2, 70000);
  img.SetPixel(0, 1, 70000);
  img.SetPixel(1, 1, 12);
  std::vector<Pixel> list(10);
  img.ListePixels(70000, list.data());
  // list[0] holds the match count in both x and y; the matches follow with x as the outer loop, so
  // (0, 1) comes before (2, 0).
  ASSERT_EQ(list[0].x, 3);
  EXPECT_EQ(list[0].y, 3);
  EXPECT_EQ(std::make_pair(list[1].x, list[1].y), std::make_pair(0, 1));
  EXPECT_EQ(std::make_pair(list[2].x, list[2].y), std::make_pair(0, 2));
  EXPECT_EQ(std::make_pair(list[3].x, list[3].y), std::make_pair(2, 0));
  EXPECT_EQ(img.MaxSurListe(list.data()), 70000);
  EXPECT_EQ(img.CompterValeur(70000), 3);
  EXPECT_EQ(img.CompterValeur(0), 5);
  EXPECT_EQ(img.CompterValeursDistinctes(), 3);
  img.ListePixels(5, list.data());
  EXPECT_EQ(list[0].x, 0);
  // With no matching pixel the count is 0 and MaxSurListe gives -1.
  EXPECT_EQ(img.MaxSurListe(list.data()), -1);
  img.Effacer();
  EXPECT_EQ(img.CompterValeur(0), 9);
  EXPECT_EQ(img.CompterValeursDistinctes(), 1);
}

// Slow reference of the random recolouring: linear search of first appearances, the generator written out.
std::vector<int> ReferenceRecolor(const ImageCouleur& img) {
  std::vector<int> values;
  for (int x = 0; x < img.GetLargeur(); ++x) {
    for (int y = 0; y < img.GetHauteur(); ++y) {
      if (std::find(values.begin(), values.end(), img.GetPixel(x, y)) == values.end()) {
        values.push_back(img.GetPixel(x, y));
      }
    }
  }
  const int n = static_cast<int>(values.size());
  std::vector<int> fresh(n);
  for (int m = 0; m < n; ++m) fresh[m] = m * (16581375 / n);
  uint32_t state = 10000;
  for (int j = 0; j < n; ++j) {
    state = state * 214013u + 2531011u;
    const int r = static_cast<int>((state >> 16) & 32767u);
    // k = j + floor(r / 32768 * (n - j)) always lies in j..n-1. For n = 2, j = 0, r = 32694 this
    // gives floor(1.995) = 1, so the two entries swap.
    const int k = static_cast<int>(r * (1.0 / 32768.0) * (n - j)) + j;
    std::swap(fresh[j], fresh[k]);
  }
  std::vector<int> out;
  for (int x = 0; x < img.GetLargeur(); ++x) {
    for (int y = 0; y < img.GetHauteur(); ++y) {
      const auto at = std::find(values.begin(), values.end(), img.GetPixel(x, y)) - values.begin();
      out.push_back(fresh[at]);
    }
  }
  return out;
}

TEST(ImageCouleur, RecolorerAleatoireHandFixtures) {
  // With one distinct value there is only fresh[0] = 0 to give, so all 6 destination pixels become
  // 0, including the 5 set beforehand.
  const auto one = korvane_test::Filled<ImageCouleur>(3, 2, 777);
  ImageCouleur dest(3, 2);
  dest.SetPixel(1, 1, 5);
  one->RecolorerAleatoire(dest);
  EXPECT_EQ(dest.CompterValeur(0), 6);

  // Two values: step 8290687; the first draw after seeding 10000 is 32694, so k = 1 and the two new values
  // swap: the value seen first gets 8290687, the other 0.
  ImageCouleur two(2, 1);
  two.SetPixel(0, 0, 40);
  two.SetPixel(1, 0, 3);
  ImageCouleur out(2, 1);
  two.RecolorerAleatoire(out);
  EXPECT_EQ(out.GetPixel(0, 0), 8290687);
  EXPECT_EQ(out.GetPixel(1, 0), 0);
}

TEST(ImageCouleur, RecolorerAleatoireMatchesTheSlowReference) {
  std::mt19937 gen(5);
  for (int round = 0; round < 12; ++round) {
    const int w = 1 + round % 6;
    const int h = 1 + round % 4;
    const auto img =
        korvane_test::Random<ImageCouleur>(gen, w, h, 3 + round * 3, 1000, korvane_test::Scan::ColumnByColumn);
    ImageCouleur dest(w, h);
    img->RecolorerAleatoire(dest);
    const std::vector<int> expected = ReferenceRecolor(*img);
    size_t i = 0;
    for (int x = 0; x < w; ++x) {
      for (int y = 0; y < h; ++y) ASSERT_EQ(dest.GetPixel(x, y), expected[i++]) << round;
    }
    // The new values are distinct whenever the old ones are, so the distinct count is kept.
    EXPECT_EQ(dest.CompterValeursDistinctes(), img->CompterValeursDistinctes());
  }
}

// Grey is the truncated sum 0.11 * blue + 0.59 * green + 0.3 * red, written into the red byte
// only. For (10, 20, 30) this is 3.3 + 11.8 + 3 = 18.1, which becomes 18. The source header, here
// biXPelsPerMeter 99, is copied to the destination.
TEST(ImageCouleur, ConvertirEnGrisTruncatesTheWeightedSum) {
  std::mt19937 gen(9);
  const auto img = korvane_test::Random<ImageCouleur>(gen, 3, 2, 16777216, 1, korvane_test::Scan::ColumnByColumn);
  img->SetPixel(0, 0, 10 * 65536 + 20 * 256 + 30);  // 3.3 + 11.8 + 3 = 18.1
  img->biXPelsPerMeter = 99;
  ImageCouleur dest(3, 2);
  dest.SetPixel(1, 1, 0x00ABCD);
  img->ConvertirEnGris(dest);
  EXPECT_EQ(dest.biXPelsPerMeter, 99);
  EXPECT_EQ(dest.GetPixel(0, 0) >> 16, 18);
  EXPECT_EQ(dest.GetPixel(1, 1) & 0xFFFF, 0xABCD);  // green and blue untouched
  for (int x = 0; x < 3; ++x) {
    for (int y = 0; y < 2; ++y) {
      const int v = img->GetPixel(x, y);
      const int grey = static_cast<int>(0.11 * (v & 255) + 0.59 * ((v >> 8) & 255) + 0.3 * (v >> 16));
      EXPECT_EQ(dest.GetPixel(x, y) >> 16, grey);
    }
  }
  // A destination of another size takes this size and stays usable.
  ImageCouleur small(1, 1);
  img->ConvertirEnGris(small);
  EXPECT_EQ(small.GetLargeur(), 3);
  EXPECT_EQ(small.GetHauteur(), 2);
  // The resized destination has green and blue 0, so its pixel is just the red part of the
  // full-size result.
  EXPECT_EQ(small.GetPixel(2, 1), dest.GetPixel(2, 1) & 0xFF0000);
}

// A destination whose planes can hold the result keeps them: only its red plane changes where the result lies.
TEST(ImageCouleur, ConvertirEnGrisKeepsTheGreenAndBluePlanesOfALargerDestination) {
  ImageCouleur img(3, 2);
  img.SetPixel(0, 0, 10 * 65536 + 20 * 256 + 30);  // grey 18
  const auto large =
      korvane_test::FromFunction<ImageCouleur>(6, 5, [](int x, int y) { return 0x7F0000 + x * 256 + y; });
  // The 6 x 5 planes are large enough, so they are kept and only the size changes. Red becomes
  // grey, while green x and blue 3 + y are what the old rows still held.
  img.ConvertirEnGris(*large);
  ASSERT_EQ(large->GetLargeur(), 3);
  ASSERT_EQ(large->GetHauteur(), 2);
  // Pixel (x, y) of the 3 x 2 result lies in plane row 1 - y, which held pixel (x, 4 - (1 - y)) of the 6 x 5 image.
  for (int x = 0; x < 3; ++x) {
    for (int y = 0; y < 2; ++y) {
      const int v = img.GetPixel(x, y);
      const int grey = static_cast<int>(0.11 * (v & 255) + 0.59 * ((v >> 8) & 255) + 0.3 * (v >> 16));
      EXPECT_EQ(large->GetPixel(x, y), (grey << 16) + x * 256 + (3 + y)) << x << "," << y;
    }
  }
}

// The red byte goes into all three planes: 0x7F1020 gives 0x7F7F7F. The header is copied too, and
// a destination too small for the source is resized to 3 x 2.
TEST(ImageCouleur, CopierPlanRougeCopiesRedIntoAllPlanes) {
  ImageCouleur img(3, 2);
  img.SetPixel(2, 1, 0x7F1020);
  img.biYPelsPerMeter = 5;
  ImageCouleur dest(3, 2);
  img.CopierPlanRouge(dest);
  EXPECT_EQ(dest.GetPixel(2, 1), 0x7F7F7F);
  EXPECT_EQ(dest.biYPelsPerMeter, 5);
  ImageCouleur small(2, 1);  // too small: given planes of the source's size
  img.CopierPlanRouge(small);
  EXPECT_EQ(small.GetPixel(2, 1), 0x7F7F7F);
}

// The 24-bit dump has its own banner and labels, with a single tab or space before each value;
// note the missing colon after biClrImportant.
TEST(ImageCouleur, AfficherEnteteFormat) {
  ImageCouleur img(5, 2);
  testing::internal::CaptureStderr();
  img.AfficherEntete();
  const std::string out = testing::internal::GetCapturedStderr();
  EXPECT_EQ(out,
            "\n\nAffichage des informations bitmap ----->\n\n"
            "bfType:\t\t 19778\nbfSize:\t\t 86\nbfReserved1:\t 0\nbfReserved2:\t 0\nbfOffBits:\t 54\n"
            "biSize:\t\t 40\nbiWidth:\t 5\nbiHeight:\t 2\nbiPlanes:\t 1\nbiBitCount:\t 24\n"
            "biCompression:\t 0\nbiSizeImage:\t 32\nbiXPelsPerMeter: 2834\nbiYPelsPerMeter: 2834\n"
            "biClrUsed:\t 0\nbiClrImportant\t 0\n\n\n<----- End\n\n");
}

// Levels are taken in increasing order, and the i-th level gets 127 times the i-th entry of a
// fixed sequence of weighted triples. Here the first level gives 127 * 65025, the second 127 * 2 *
// 65025 and the third 127 * 255, so 10, 20 and 50 get those colours whatever their position.
TEST(ColorierEtiquettes, FalseColoursFollowTheTripleEnumeration) {
  ImageGris two(2, 2);
  two.SetPixel(1, 1, 9);
  ImageCouleur dest(2, 2);
  two.ColorierEtiquettes(dest);
  EXPECT_EQ(dest.GetPixel(0, 0), 127 * 65025);
  EXPECT_EQ(dest.GetPixel(1, 1), 127 * 2 * 65025);

  ImageGris three(3, 1);
  three.SetPixel(0, 0, 50);
  three.SetPixel(1, 0, 20);
  three.SetPixel(2, 0, 10);
  ImageCouleur d3(3, 1);
  three.ColorierEtiquettes(d3);
  EXPECT_EQ(d3.GetPixel(2, 0), 127 * 65025);
  EXPECT_EQ(d3.GetPixel(1, 0), 127 * 2 * 65025);
  EXPECT_EQ(d3.GetPixel(0, 0), 127 * 255);
}

TEST(ColorierEtiquettes, LevelsBeyondTheTwentySixthKeepZero) {
  ImageGris img(30, 1);
  // x = 200 - level, so level 196 sits at x = 4 and levels 197..200 sit at x = 0..3.
  for (int x = 0; x < 30; ++x) img.SetPixel(x, 0, 200 - x);  // levels 171..200
  ImageCouleur dest(30, 1);
  for (int x = 0; x < 30; ++x) dest.SetPixel(x, 0, 1);
  img.ColorierEtiquettes(dest);
  // The 26th level in increasing order (196, at x = 4) gets the last triple (2, 2, 2); 197..200 get 0.
  EXPECT_EQ(dest.GetPixel(4, 0), 127 * (2 + 255 * 2 + 65025 * 2));
  for (int x = 0; x < 4; ++x) EXPECT_EQ(dest.GetPixel(x, 0), 0);
  EXPECT_EQ(dest.GetPixel(29, 0), 127 * 65025);  // level 171, the first
  // 26 coloured levels plus 0 for the four left over make 27 distinct values. The 1s written
  // beforehand are all overwritten.
  EXPECT_EQ(dest.CompterValeursDistinctes(), 27);
}

}  // namespace
