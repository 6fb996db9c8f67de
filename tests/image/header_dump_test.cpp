/*
 * Pins down, character for character, what the grey image's two header dumps print on standard
 * error and the verdict Comparer prints on standard output. Each test builds a small blank
 * ImageGris, sets header fields by hand where needed, and compares the captured text.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"
#include <korvane/image/image_gris.h>

namespace {

using korvane_test::CaptureErr;
using korvane_test::CaptureOut;

// A 5-pixel row is padded to 8 bytes, so biSizeImage is 8 * 3 = 24 and bfSize is 1078 + 24 = 1102;
// 19778 is the two-byte "BM" tag read as a little-endian number.
TEST(AfficherEntete, BlankImageDumpsEveryFieldWithItsFixedLabels) {
  ImageGris image(5, 3);
  EXPECT_EQ(CaptureErr([&] { image.AfficherEntete(); }),
            "Informations bitmap ----------->\n"
            "bfType:\t\t\t19778\n"
            "bfSize:\t\t\t1102\n"
            "bfReserved1:\t\t0\n"
            "bfReserved2:\t\t0\n"
            "bfOffBits:\t\t1078\n"
            "biSize:\t\t\t40\n"
            "biWidth:\t\t5\n"
            "biHeight:\t\t3\n"
            "biPlanes:\t\t1\n"
            "biBitCount:\t\t8\n"
            "biCompression:\t\t0\n"
            "biSizeImage:\t\t24\n"
            "biXPelsPerMeter:\t2834\n"
            "biYPelsPerMeter:\t2834\n"
            "biClrUsed:\t\t0\n"
            "biClrImportant: \t0\n");
}

// Signed fields are printed as unsigned 32-bit values: biHeight -3 shows as 4294967293 and
// biXPelsPerMeter -1 as 4294967295. bfSize is 1078 + 4 * 3 = 1090. The labels carry more tabs than
// the plain dump's.
TEST(AfficherEnteteNomme, NamedDumpUsesItsOwnLabelsAndShowsFieldsUnsigned) {
  ImageGris image(4, 3);
  image.biHeight = -3;
  image.biXPelsPerMeter = -1;
  image.bfReserved1 = 65535;
  const std::string dump = CaptureErr([&] { image.AfficherEnteteNomme("photo.bmp"); });
  // The height is set back to 3 right after the capture, so the rest of the test sees the image's
  // real height.
  image.biHeight = 3;
  EXPECT_EQ(dump,
            "Informations bitmap de photo.bmp\n"
            "bfType:\t\t\t\t19778\n"
            "bfSize:\t\t\t\t1090\n"
            "bfReserved1:\t\t\t65535\n"
            "bfReserved2:\t\t\t0\n"
            "bfOffBits:\t\t\t\t1078\n"
            "biSize:\t\t\t40\n"
            "biWidth:\t\t\t\t4\n"
            "biHeight:\t\t\t4294967293\n"
            "biPlanes:\t\t\t1\n"
            "biBitCount:\t\t8\n"
            "biCompression:\t\t\t0\n"
            "biSizeImage:\t\t\t12\n"
            "biXPelsPerMeter:\t\t4294967295\n"
            "biYPelsPerMeter:\t\t2834\n"
            "biClrUsed:\t\t\t0\n"
            "biClrImportant: \t\t0\n");
}

// Only sizes and pixels decide the verdict. A changed palette entry still gives "identiques", and
// two images of width 0 compare equal.
TEST(Comparer, VerdictOnStandardOutput) {
  ImageGris a(3, 2), b(3, 2);
  b.palette[7][0] = 99;  // palettes take no part
  EXPECT_EQ(CaptureOut([&] { a.Comparer(b); }), "Images identiques\n");
  b.SetPixel(2, 1, 1);
  EXPECT_EQ(CaptureOut([&] { a.Comparer(b); }), "Images differentes\n");
  // 4 x 3 against 3 x 4 holds the same number of pixels but is still "differentes".
  ImageGris wide(4, 3), tall(3, 4);
  EXPECT_EQ(CaptureOut([&] { wide.Comparer(tall); }), "Images differentes\n");
  ImageGris empty1(0, 2), empty2(0, 2);
  EXPECT_EQ(CaptureOut([&] { empty1.Comparer(empty2); }), "Images identiques\n");
}

}  // namespace
