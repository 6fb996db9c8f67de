/*
 * Checks the 24-bit colour BMP reader and writer of ImageCouleur on files assembled byte by byte.
 * The constructor from a file recomputes the size fields, while ReadBmp keeps the header as read.
 * WriteBmp emits a 54-byte header and then bottom-up rows padded to four bytes. Malformed files
 * and I/O failures must end the process with status 1 and a single message line, the same from
 * both readers.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "support/bmp_builder.h"
#include "support/exit_guard.h"
#include "support/images.h"
#include "support/test_support.h"
#include <korvane/image/bmp_messages.h>
#include <korvane/image/image_couleur.h>

using namespace korvane_test;
using korvane_test::ReadFileBytes;
using korvane_test::ScratchDir;
using korvane_test::WriteFileBytes;

namespace {

// Puts y into bits 16–23, x into bits 8–15 and the grey pattern into the low byte, so every pixel
// of a small image differs from the rest.
int MotifCouleur(int x, int y) { return (y & 255) * 65536 + (x & 255) * 256 + Motif(x, y); }

void ExpectPattern(const ImageCouleur& img, int w, int h) { ExpectPixels(img, w, h, MotifCouleur); }

TEST(Bmp24, WriterLayoutPaddingAndPixelBytes) {
  ScratchDir dir;
  ImageCouleur img(5, 2);
  img.SetPixel(0, 0, 1 * 65536 + 2 * 256 + 3);
  img.WriteBmp("a.bmp");
  const std::string f = ReadFileBytes("a.bmp");
  // Five pixels take 15 bytes, padded to 16 per row, so the file is 54 + 2·16 = 86 bytes and
  // biSizeImage at offset 34 is 32.
  ASSERT_EQ(f.size(), 86u);
  EXPECT_EQ(f.substr(2, 4), Le32(86));
  EXPECT_EQ(f.substr(10, 4), Le32(54));
  EXPECT_EQ(f.substr(34, 4), Le32(32));
  // Bottom row first: the top-left pixel starts the second (last) row, blue first.
  EXPECT_EQ(f.substr(54 + 16, 3), std::string("\x03\x02\x01", 3));
  EXPECT_EQ(f[54 + 15], '0');  // one padding byte '0' per row
  EXPECT_EQ(f[54 + 31], '0');
  // The bottom row was never set, so all 15 of its pixel bytes are zero.
  EXPECT_EQ(f.substr(54, 15), std::string(15, '\0'));

  ImageCouleur four(4, 2);
  four.WriteBmp("b.bmp");
  const std::string g = ReadFileBytes("b.bmp");
  // Twelve bytes per row need no padding: 54 + 2·12 = 78.
  EXPECT_EQ(g.size(), 78u);
  EXPECT_EQ(g.substr(34, 4), Le32(24));
  EXPECT_EQ(g.substr(2, 4), Le32(78));
}

TEST(Bmp24, ValidatingReaderRecomputesTheSizes) {
  ScratchDir dir;
  CraftedHeader h = Header24(5, 3);
  h.bfSize = 7;
  h.biSizeImage = 9;
  h.biXPelsPerMeter = 1234;
  WriteFileBytes("a.bmp", HeaderBytes(h) + Rows24(5, 3));
  ImageCouleur img("a.bmp");
  ExpectPattern(img, 5, 3);
  // The bogus bfSize and biSizeImage are replaced by three 16-byte rows, 48, and 54 + 48 for the
  // file, while the unrelated resolution field is kept.
  EXPECT_EQ(img.biSizeImage, 48u);
  EXPECT_EQ(img.bfSize, 54u + 48u);
  EXPECT_EQ(img.biXPelsPerMeter, 1234);

  // The plain reader keeps every field as read.
  ImageCouleur plain(1, 1);
  plain.ReadBmp("a.bmp");
  ExpectPattern(plain, 5, 3);
  EXPECT_EQ(plain.biSizeImage, 9u);
  EXPECT_EQ(plain.bfSize, 7u);
}

TEST(Bmp24, RoundTripsGiveTheSameBytes) {
  ScratchDir dir;
  // Widths 1 to 8 produce each padding length from 0 to 3 bytes twice.
  for (int w : {1, 2, 3, 4, 5, 6, 7, 8}) {
    const auto img = korvane_test::FromFunction<ImageCouleur>(w, 3, MotifCouleur);
    img->WriteBmp("a.bmp");
    ImageCouleur back("a.bmp");
    ExpectPattern(back, w, 3);
    back.WriteBmp("b.bmp");
    EXPECT_EQ(ReadFileBytes("b.bmp"), ReadFileBytes("a.bmp")) << w;
    ImageCouleur plain(2, 2);
    plain.ReadBmp("a.bmp");
    plain.WriteBmp("c.bmp");
    EXPECT_EQ(ReadFileBytes("c.bmp"), ReadFileBytes("a.bmp")) << w;
  }
}

TEST(Bmp24, TopDownFilesAndPixelOffsets) {
  ScratchDir dir;
  WriteFileBytes("td.bmp", HeaderBytes(Header24(5, -3)) + Rows24(5, 3, true));
  ImageCouleur img("td.bmp");
  ExpectPattern(img, 5, 3);
  // A negative height marks top-down rows; after the read the height is held as positive.
  EXPECT_EQ(img.biHeight, 3);
  img.WriteBmp("out.bmp");
  ImageCouleur again("out.bmp");
  ExpectPattern(again, 5, 3);

  // A longer info header and a palette before the rows: the rows are found at bfOffBits.
  CraftedHeader h = Header24(5, 3);
  h.biSize = 108;
  h.biClrUsed = 2;
  h.bfOffBits = 14 + 108 + 8;
  WriteFileBytes("v4.bmp", HeaderBytes(h) + std::string(108 - 40, 'x') + Palette(2) + Rows24(5, 3));
  ImageCouleur v4("v4.bmp");
  ExpectPattern(v4, 5, 3);
  v4.WriteBmp("v4out.bmp");
  const std::string out = ReadFileBytes("v4out.bmp");
  // The copy is written with the 40-byte info header, no palette and biClrUsed 0, whatever the
  // source carried.
  EXPECT_EQ(out.size(), 54u + 48u);
  EXPECT_EQ(out.substr(10, 8), Le32(54) + Le32(40));
  EXPECT_EQ(out.substr(46, 4), Le32(0));
}

struct BadFile {
  const char* name;
  std::string bytes;
  const char* message;
};

std::vector<BadFile> BadFiles() {
  std::vector<BadFile> cases;
  const std::string body = Rows24(5, 3);
  auto with = [&](CraftedHeader h) { return HeaderBytes(h) + body; };
  cases.push_back({"texte", "pas une image", korvane::kMsgNonBmp});
  cases.push_back({"vide", "", korvane::kMsgNonBmp});
  cases.push_back({"8 bits", File8(5, 3), korvane::kMsgNon24Bits});
  cases.push_back({"en-tete coupe", File24(5, 3).substr(0, 40), korvane::kMsgTronque});
  cases.push_back({"lignes manquantes", File24(5, 3).substr(0, 54 + 40), korvane::kMsgTronque});
  CraftedHeader h = Header24(5, 3);
  h.biCompression = 3;
  cases.push_back({"compresse", with(h), korvane::kMsgCompresse});
  h = Header24(5, 3);
  h.biWidth = 0;
  cases.push_back({"largeur nulle", with(h), korvane::kMsgDimensions});
  h.biWidth = -1;
  cases.push_back({"largeur negative", with(h), korvane::kMsgDimensions});
  h = Header24(5, 3);
  h.biHeight = 0;
  cases.push_back({"hauteur nulle", with(h), korvane::kMsgDimensions});
  h.biHeight = INT_MIN;
  cases.push_back({"hauteur INT_MIN", with(h), korvane::kMsgDimensions});
  h = Header24(5, 3);
  h.biWidth = INT_MAX;
  h.biHeight = INT_MAX;
  // INT_MAX sizes are reported as truncation, not as bad dimensions, since the file holds far
  // fewer rows.
  cases.push_back({"tailles maximales", with(h), korvane::kMsgTronque});
  h = Header24(5, 3);
  h.bfOffBits = 30;
  // An offset of 30 points inside the 54-byte header; 1000 points past the end of the file.
  cases.push_back({"pixels dans l'en-tete", with(h), korvane::kMsgPositionPixels});
  h.bfOffBits = 1000;
  cases.push_back({"pixels apres la fin", with(h), korvane::kMsgTronque});
  h = Header24(5, 3);
  h.biSize = 16;
  // An info header size of 16 is refused as unknown.
  cases.push_back({"en-tete inconnu", with(h), korvane::kMsgEntete});
  return cases;
}

TEST(Bmp24DeathTest, BadFilesAreRefusedByBothReaders) {
  ScratchDir dir;
  for (const BadFile& c : BadFiles()) {
    WriteFileBytes("bad.bmp", c.bytes);
    // The constructor and ReadBmp must refuse each file with the same single line.
    EXPECT_EXIT(ImageCouleur("bad.bmp"), testing::ExitedWithCode(1), ExactLine(c.message)) << c.name;
    ImageCouleur img(2, 2);
    EXPECT_EXIT(img.ReadBmp("bad.bmp"), testing::ExitedWithCode(1), ExactLine(c.message)) << c.name;
  }
}

TEST(Bmp24DeathTest, OpeningAndWritingFailures) {
  ScratchDir dir;
  ImageCouleur img(2, 2);
  EXPECT_EXIT(ImageCouleur("absent.bmp"), testing::ExitedWithCode(1), ExactLine(korvane::kMsgOuverture));
  // Reading the directory "." is expected to fail with the opening message.
  EXPECT_EXIT(img.ReadBmp("."), testing::ExitedWithCode(1), ExactLine(korvane::kMsgOuverture));
  EXPECT_EXIT(img.WriteBmp("no/such/dir/a.bmp"), testing::ExitedWithCode(1), ExactLine(korvane::kMsgEcriture24));
  // A device that accepts the open but not the bytes: a failure of writing, not of opening.
  if (korvane_test::FileExists("/dev/full")) {
    // The message names the file and gives the system's text for a full device.
    EXPECT_EXIT(img.WriteBmp("/dev/full"), testing::ExitedWithCode(1),
                ExactLine("WriteBmp: Erreur d'ecriture du fichier \"/dev/full\" (" +
                          std::string(std::strerror(ENOSPC)) + ")..."));
  }
}

}  // namespace
