/*
 * Tests the 8-bit ImageGris: header fields and 4-byte row padding of blank images, the grey
 * palette, and pixel storage of the low byte. Reads outside the image return 0. Copies, clearing,
 * per-level counts, the pixel list and renumbering by frequency are checked, plus zero-neighbour
 * marking and the message printed for sizes that cannot be allocated. Random images come from a
 * seeded generator so each case repeats.
 */
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

#include "support/images.h"
#include <korvane/image/image_gris.h>

namespace {

struct BlankCase {
  int width, height, rowLength;
  uint32_t sizeImage, fileSize;
};

TEST(ImageGris, BlankImageHeaderAndPaddedRows) {
  // Rows are padded to a multiple of 4: widths 5, 4, 1 and 0 give 8, 4, 4 and 0 bytes. sizeImage
  // is row length * height, and the file size adds 1078 (14-byte file header, 40-byte info header,
  // 256 palette entries of 4 bytes). For 5 x 3 that is 24 and 1102.
  const BlankCase cases[] = {{5, 3, 8, 24, 1102}, {4, 3, 4, 12, 1090}, {1, 1, 4, 4, 1082}, {0, 0, 0, 0, 1078}};
  for (const BlankCase& c : cases) {
    ImageGris img(c.width, c.height);
    EXPECT_EQ(img.LongueurLigne(), c.rowLength);
    EXPECT_EQ(img.biSizeImage, c.sizeImage);
    EXPECT_EQ(img.bfSize, c.fileSize);
    EXPECT_EQ(img.bfType, 19778);
    EXPECT_EQ(img.bfOffBits, 1078u);
    EXPECT_EQ(img.biSize, 40u);
    EXPECT_EQ(img.biBitCount, 8);
    EXPECT_EQ(img.biPlanes, 1);
    EXPECT_EQ(img.biXPelsPerMeter, 2834);
    EXPECT_EQ(img.biYPelsPerMeter, 2834);
    EXPECT_EQ(img.biClrUsed, 0u);
    EXPECT_EQ(img.GetLargeur(), c.width);
    EXPECT_EQ(img.GetHauteur(), c.height);
    for (int y = 0; y < c.height; ++y) {
      // The loop runs over the padded row length, so padding bytes must be zero as well.
      for (int x = 0; x < c.rowLength; ++x) EXPECT_EQ(img.Ligne(y)[x], 0);
    }
  }
  // The default palette is a grey ramp: entry i is (i, i, i, 0).
  ImageGris img(2, 2);
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(img.palette[i][0], i);
    EXPECT_EQ(img.palette[i][1], i);
    EXPECT_EQ(img.palette[i][2], i);
    EXPECT_EQ(img.palette[i][3], 0);
  }
}

TEST(ImageGris, PixelAccessStoresTheLowByteAndReadsZeroOutside) {
  ImageGris img(5, 3);
  // Only the low byte is kept: 300 - 256 = 44, and -1 gives 255.
  img.SetPixel(4, 2, 300);  // low byte 44
  img.SetPixel(0, 0, -1);   // low byte 255
  EXPECT_EQ(img.GetPixel(4, 2), 44);
  EXPECT_EQ(img.GetPixel(0, 0), 255);
  // Ligne(2)[4] holds pixel (4, 2), so Ligne(y) addresses rows from the top.
  EXPECT_EQ(img.Ligne(2)[4], 44);  // row 0 is the top row
  img.SetPixel(0, 1, 9);
  for (auto xy : {std::pair{-1, 0}, {5, 0}, {0, 3}, {0, -1}, {-1000, -1000}}) {
    EXPECT_EQ(img.GetPixel(xy.first, xy.second), 0) << xy.first << "," << xy.second;
  }
  // Byte 5 of a 5-wide row is padding; no store reaches it.
  EXPECT_EQ(img.Ligne(0)[5], 0);  // padding untouched
}

// A width x height image of seeded random levels drawn from `levels` distinct values.
std::unique_ptr<ImageGris> Aleatoire(int width, int height, unsigned seed, int levels) {
  std::mt19937 gen(seed);
  // levels and 255 / levels are passed as given.
  return korvane_test::Random(gen, width, height, levels, 255 / levels);
}

// Copier resizes the destination to 5 x 3 and brings header and palette with it. Padding is not
// copied: the 77 written into padding byte 6 reads as 0 in the copy. Later writes to either image
// do not show in the other.
TEST(ImageGris, CopierMakesAnIndependentCopyWithZeroPadding) {
  const auto random = Aleatoire(5, 3, 1, 10);
  ImageGris& src = *random;
  src.Ligne(0)[6] = 77;  // padding byte
  src.palette[3][1] = 99;
  src.biXPelsPerMeter = 1234;
  ImageGris dest(2, 2);
  src.Copier(dest);
  EXPECT_EQ(dest.GetLargeur(), 5);
  EXPECT_EQ(dest.GetHauteur(), 3);
  EXPECT_EQ(dest.biXPelsPerMeter, 1234);
  EXPECT_EQ(dest.palette[3][1], 99);
  EXPECT_EQ(dest.Ligne(0)[6], 0);
  for (int x = 0; x < 5; ++x) {
    for (int y = 0; y < 3; ++y) EXPECT_EQ(dest.GetPixel(x, y), src.GetPixel(x, y));
  }
  dest.SetPixel(0, 0, 200);
  src.SetPixel(1, 1, 201);
  EXPECT_NE(src.GetPixel(0, 0), 200);
  EXPECT_NE(dest.GetPixel(1, 1), 201);
}

// Only header fields and palette move; the pixel at (1, 1) keeps its 5.
TEST(ImageGris, CopierEnteteLeavesThePixels) {
  ImageGris src(3, 3);
  src.biYPelsPerMeter = 17;
  src.palette[200][2] = 1;
  ImageGris img(3, 3);
  img.SetPixel(1, 1, 5);
  img.CopierEntete(src);
  EXPECT_EQ(img.biYPelsPerMeter, 17);
  EXPECT_EQ(img.palette[200][2], 1);
  EXPECT_EQ(img.GetPixel(1, 1), 5);
}

TEST(ImageGris, CopierEnteteOfALargerImageNeverReachesPastTheRows) {
  // The header now announces more than the rows hold: reads stay inside the storage and the writer describes
  // what it writes.
  ImageGris big(40, 30);
  ImageGris small(3, 2);
  small.SetPixel(2, 1, 8);
  small.CopierEntete(big);
  // The rows are still 3 x 2, so (39, 29) lies outside them and reads 0 even though the header now
  // says 40 x 30.
  EXPECT_EQ(small.GetPixel(2, 1), 8);
  EXPECT_EQ(small.GetPixel(39, 29), 0);
  small.Effacer();
  EXPECT_EQ(small.GetPixel(2, 1), 0);
}

// A 5-wide row is padded to 8, so byte 7 is padding: clearing zeroes the 10 pixels and leaves it
// at 33.
TEST(ImageGris, EffacerZeroesPixelsNotPadding) {
  const auto random = Aleatoire(5, 2, 2, 7);
  ImageGris& img = *random;
  img.Ligne(1)[7] = 33;
  img.Effacer();
  EXPECT_EQ(img.CompterNiveau(0), 10);
  EXPECT_EQ(img.Ligne(1)[7], 33);
}

TEST(ImageGris, ListePixelsInScanOrderXOuter) {
  ImageGris img(3, 3);
  img.SetPixel(2, 0, 4);
  img.SetPixel(0, 2, 4);
  img.SetPixel(0, 1, 4);
  // The -9 fill shows which entries the list writes over.
  std::vector<Pixel> list(10, Pixel{-9, -9});
  img.ListePixels(4, list.data());
  // list[0] holds the match count in both x and y; the matches follow with x outer and y inner.
  ASSERT_EQ(list[0].x, 3);
  EXPECT_EQ(list[0].y, 3);
  EXPECT_EQ(list[1].x, 0);
  EXPECT_EQ(list[1].y, 1);
  EXPECT_EQ(list[2].x, 0);
  EXPECT_EQ(list[2].y, 2);
  EXPECT_EQ(list[3].x, 2);
  EXPECT_EQ(list[3].y, 0);
  EXPECT_EQ(img.MaxSurListe(list.data()), 4);

  // A level present nowhere, even one outside 0..255, gives a count of 0.
  for (int v : {5, 256, -1}) {
    img.ListePixels(v, list.data());
    EXPECT_EQ(list[0].x, 0) << v;
    EXPECT_EQ(list[0].y, 0) << v;
  }
  // An empty list gives -1.
  EXPECT_EQ(img.MaxSurListe(list.data()), -1);
}

TEST(ImageGris, CountsAgreeWithASlowReference) {
  for (unsigned seed = 0; seed < 20; ++seed) {
    const int w = 1 + static_cast<int>(seed % 7);
    const int h = 1 + static_cast<int>(seed % 5);
    const auto random = Aleatoire(w, h, seed, 1 + static_cast<int>(seed % 6));
    ImageGris& img = *random;
    std::map<int, int> counts;
    for (int x = 0; x < w; ++x) {
      for (int y = 0; y < h; ++y) ++counts[img.GetPixel(x, y)];
    }
    EXPECT_EQ(img.CompterNiveaux(), static_cast<int>(counts.size()));
    EXPECT_EQ(img.NiveauMax(), counts.rbegin()->first);
    // Levels -1 and 256 can never be stored, so both must count 0.
    for (int v = -1; v < 257; ++v) EXPECT_EQ(img.CompterNiveau(v), counts.count(v) ? counts[v] : 0);
  }
}

// An empty image has no maximum level (-1) and nothing to renumber (0).
TEST(ImageGris, EmptyImageCounts) {
  ImageGris img(0, 0);
  EXPECT_EQ(img.CompterNiveau(0), 0);
  EXPECT_EQ(img.CompterNiveaux(), 0);
  EXPECT_EQ(img.NiveauMax(), -1);
  EXPECT_EQ(img.RenumeroterParFrequence(), 0);
}

// The most frequent level becomes 0: 200, with 25 pixels. Levels 3 and 7 tie at 10 pixels each, so
// the lower level 3 becomes 1 and 7 becomes 2. The return value is the number of levels, 3.
TEST(ImageGris, RenumeroterParFrequenceOrdersByCountThenLevel) {
  // 45 pixels, counted column by column: 10 of level 7, 10 of level 3, 25 of level 200.
  const auto img = korvane_test::FromFunction(9, 5, [](int x, int y) {
    const int i = 5 * x + y;
    return i < 10 ? 7 : i < 20 ? 3 : 200;
  });
  EXPECT_EQ(img->RenumeroterParFrequence(), 3);
  int i = 0;
  for (int x = 0; x < 9; ++x) {
    for (int y = 0; y < 5; ++y, ++i) EXPECT_EQ(img->GetPixel(x, y), i < 10 ? 2 : i < 20 ? 1 : 0);
  }
}

TEST(ImageGris, RenumeroterParFrequenceWithAllLevels) {
  // Row 0 holds every level once, and row 1 holds 0 except at x = 255. Level 0 therefore has 256
  // pixels and level 255 has 2, leaving one pixel each for the rest.
  const auto img = korvane_test::FromFunction(256, 2, [](int x, int y) { return y == 0 || x == 255 ? x : 0; });
  EXPECT_EQ(img->RenumeroterParFrequence(), 256);
  EXPECT_EQ(img->GetPixel(0, 0), 0);    // level 0: 256 pixels
  EXPECT_EQ(img->GetPixel(255, 0), 1);  // level 255: 2 pixels
  EXPECT_EQ(img->GetPixel(1, 0), 2);    // then one pixel each, lowest level first
  EXPECT_EQ(img->GetPixel(254, 0), 255);
}

// The zero at (1, 1) marks its 3 x 3 neighbourhood, pixels with x and y in 0..2, with 1. The zero
// at (0, 3) lies on the border and marks nothing.
TEST(ImageGris, MarquerVoisinsZeroMarksTheNeighbourhoodOfInnerZeros) {
  const auto src = korvane_test::Filled(5, 4, 9);
  src->SetPixel(1, 1, 0);  // inner zero
  src->SetPixel(0, 3, 0);  // border zero: ignored
  const auto img = korvane_test::Filled(5, 4, 50);
  img->MarquerVoisinsZero(*src);
  for (int x = 0; x < 5; ++x) {
    for (int y = 0; y < 4; ++y) EXPECT_EQ(img->GetPixel(x, y), (x <= 2 && y <= 2) ? 1 : 50) << x << "," << y;
  }
}

// Width 2^31 - 1 pads to 2147483648 bytes per row, which is printed in full without wrapping.
TEST(ImageGrisDeathTest, ImpossibleSizesEndWithTheMemoryMessage) {
  EXPECT_EXIT(ImageGris(-5, 3), testing::ExitedWithCode(1), "^Pas assez de memoire pour \\(-5 x 3\\)\n$");
  EXPECT_EXIT(ImageGris(4, -2), testing::ExitedWithCode(1), "^Pas assez de memoire pour \\(4 x -2\\)\n$");
  // The padded row length of 2^31 - 1 pixels is beyond int: printed in full.
  EXPECT_EXIT(ImageGris(2147483647, 2147483647), testing::ExitedWithCode(1),
              "^Pas assez de memoire pour \\(2147483648 x 2147483647\\)\n$");
}

}  // namespace
