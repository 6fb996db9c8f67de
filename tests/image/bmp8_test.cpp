/*
 * Checks the 8-bit grey BMP support of ImageGris: reading header, palette and rows, byte-exact
 * rewriting, top-down and large files, short palettes and non-standard info headers, the depth
 * probe ReadBmpBitCount, and refusal of malformed files. By default a refusal ends the process
 * with status 1 and one message line. When the caller asks for exceptions, a refusal throws a
 * Failure of kind File instead, and a failed read must leave the image untouched. File8 yields a
 * 54-byte header, a 256-entry palette and rows padded to four bytes.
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
#include <korvane/base/failure.h>
#include <korvane/base/process_exit.h>
#include <korvane/image/bmp_messages.h>
#include <korvane/image/image_gris.h>

using namespace korvane_test;
using korvane_test::ReadFileBytes;
using korvane_test::ScratchDir;
using korvane_test::WriteFileBytes;

namespace {

void ExpectPattern(const ImageGris& img, int w, int h) {
  ExpectPixels(img, w, h, [](int x, int y) { return static_cast<int>(Motif(x, y)); });
}

TEST(Bmp8, ReadsTheHeaderPaletteAndRowsBottomUp) {
  ScratchDir dir;
  WriteFileBytes("a.bmp", File8(5, 3));
  ImageGris img("a.bmp");
  ExpectPattern(img, 5, 3);
  // Five grey bytes pad to 8 per row: 54 + 256·4 + 3·8 = 1102, of which 24 are pixel rows.
  EXPECT_EQ(img.bfSize, 1102u);
  EXPECT_EQ(img.biSizeImage, 24u);
  EXPECT_EQ(img.palette[10][0], 10);
  EXPECT_EQ(img.palette[10][1], 245);
  EXPECT_EQ(img.palette[10][2], 5);
  EXPECT_EQ(img.palette[10][3], 7);
  EXPECT_EQ(img.Ligne(0)[5], 'p');  // padding bytes kept
}

TEST(Bmp8, WriteThenReadGivesTheSameBytes) {
  ScratchDir dir;
  // Each width pads differently to a multiple of four, and the rewritten file must match the input
  // byte for byte, palette and padding included.
  for (int w : {1, 2, 3, 4, 5, 8, 13}) {
    const std::string original = File8(w, 3);
    WriteFileBytes("in.bmp", original);
    ImageGris img("in.bmp");
    img.WriteBmp("out.bmp");
    EXPECT_EQ(ReadFileBytes("out.bmp"), original) << w;
  }
  ImageGris blank(6, 2);
  blank.SetPixel(5, 1, 42);
  blank.WriteBmp("blank.bmp");
  ImageGris again("blank.bmp");
  again.WriteBmp("again.bmp");
  EXPECT_EQ(ReadFileBytes("again.bmp"), ReadFileBytes("blank.bmp"));
  // A freshly built 6×2 image is written as a 1078-byte header and palette followed by two 8-byte
  // rows.
  EXPECT_EQ(ReadFileBytes("blank.bmp").size(), 1078u + 16u);
  EXPECT_EQ(again.GetPixel(5, 1), 42);
}

TEST(Bmp8, ReadBmpReplacesEverything) {
  ScratchDir dir;
  WriteFileBytes("a.bmp", File8(7, 2));
  ImageGris img(3, 9);
  img.ReadBmp("a.bmp");
  ExpectPattern(img, 7, 2);
  // Seven pixels pad to an 8-byte row, and the palette's fourth byte comes from the file, so
  // nothing of the 3×9 image remains.
  EXPECT_EQ(img.LongueurLigne(), 8);
  EXPECT_EQ(img.palette[1][3], 7);
}

TEST(Bmp8, TopDownFileIsHeldAsABottomUpImage) {
  ScratchDir dir;
  WriteFileBytes("td.bmp", HeaderBytes(Header8(5, -3)) + Palette(256) + Rows8(5, 3, true));
  ImageGris img("td.bmp");
  ExpectPattern(img, 5, 3);
  EXPECT_EQ(img.biHeight, 3);
  img.WriteBmp("out.bmp");
  std::string expected = File8(5, 3);
  // Rewritten, the top-down file must equal the bottom-up file built from the same pixels.
  EXPECT_EQ(ReadFileBytes("out.bmp"), expected);
}

// Large pictures are read many rows at a time: every row lands in its place, bottom-up or top-down, whether the
// rows fill the last read or not (rows of 2000 bytes: 524 to a read of 1 MiB).
TEST(Bmp8, LargePicturesKeepEveryRowInItsPlace) {
  ScratchDir dir;
  constexpr int kWidth = 1999;
  // The y >> 8 term makes rows 256 apart differ, so a row placed in the wrong block would show.
  const auto level = [](int x, int y) { return static_cast<uint8_t>(y + 31 * x * x + 57 * (y >> 8)); };
  // Heights around 524 and 1048 make the last read exactly full, one row short or one row over.
  for (const int height : {1, 2, 523, 524, 525, 1048, 1201}) {
    std::vector<uint8_t> grey;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < kWidth; ++x) grey.push_back(level(x, y));
    }
    const CraftedBmp bottomUp = Grey8(kWidth, height, grey);
    CraftedBmp topDown = bottomUp;
    topDown.header.biHeight = -height;
    // Each stored row is 2000 bytes: 1999 pixels plus one padding byte.
    const size_t row = bottomUp.pixels.size() / static_cast<size_t>(height);
    for (int i = 0; i < height; ++i) {
      // Row i of the top-down copy takes row height − 1 − i of the bottom-up rows, which reverses
      // their order.
      topDown.pixels.replace(static_cast<size_t>(i) * row, row, bottomUp.pixels, (height - 1 - i) * row, row);
    }
    for (const CraftedBmp* file : {&bottomUp, static_cast<const CraftedBmp*>(&topDown)}) {
      SCOPED_TRACE(testing::Message() << height << " rows, " << (file == &topDown ? "top-down" : "bottom-up"));
      file->Write("big.bmp");
      const ImageGris img("big.bmp");
      ExpectPixels(img, kWidth, height, [&](int x, int y) { return static_cast<int>(level(x, y)); });
    }
  }
}

TEST(Bmp8, ShortPaletteAndLongInfoHeaderAreFoundThroughTheHeader) {
  ScratchDir dir;
  // 4 palette entries, rows at 70.
  CraftedHeader h = Header8(5, 3);
  h.biClrUsed = 4;
  h.bfOffBits = 54 + 16;
  WriteFileBytes("p4.bmp", HeaderBytes(h) + Palette(4) + Rows8(5, 3));
  ImageGris img("p4.bmp");
  ExpectPattern(img, 5, 3);
  EXPECT_EQ(img.palette[3][1], 252);
  EXPECT_EQ(img.palette[4][1], 4);  // past the file's entries: grey ramp
  EXPECT_EQ(img.biClrUsed, 4u);
  // Written back with a full palette and a header that says so.
  img.WriteBmp("out.bmp");
  const std::string out = ReadFileBytes("out.bmp");
  // The full palette moves the rows to 54 + 1024 = 1078, and biClrUsed at offset 46 is written as
  // 0.
  EXPECT_EQ(out.substr(10, 4), Le32(1078));
  EXPECT_EQ(out.substr(46, 4), Le32(0));
  ImageGris back("out.bmp");
  ExpectPattern(back, 5, 3);

  // A 124-byte info header, a gap after the palette, rows further on.
  CraftedHeader v5 = Header8(5, 3);
  v5.biSize = 124;
  v5.biClrUsed = 2;
  // The 14 + 124 header bytes, two 4-byte palette entries and the 6-byte gap put the rows at 152,
  // and only bfOffBits says so.
  v5.bfOffBits = 14 + 124 + 8 + 6;
  WriteFileBytes("v5.bmp", HeaderBytes(v5) + std::string(124 - 40, 'x') + Palette(2) + "gapgap" + Rows8(5, 3));
  ImageGris img5("v5.bmp");
  ExpectPattern(img5, 5, 3);
  EXPECT_EQ(img5.palette[1][1], 254);
  EXPECT_EQ(img5.biSize, 124u);
  img5.WriteBmp("out5.bmp");
  // The rewritten file carries a 40-byte info header in place of the 124-byte one.
  EXPECT_EQ(ReadFileBytes("out5.bmp").substr(14, 4), Le32(40));
}

TEST(Bmp8, Os2HeaderWithThreeBytePaletteEntries) {
  ScratchDir dir;
  // bfOffBits 35 is the 14-byte file header plus the 12-byte OS/2 header plus three 3-byte palette
  // entries.
  std::string file = "BM" + Le32(0) + Le16(0) + Le16(0) + Le32(14 + 12 + 3 * 3);
  file += Le32(12) + Le16(5) + Le16(3) + Le16(1) + Le16(8);
  file += std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09", 9);
  file += Rows8(5, 3);
  WriteFileBytes("os2.bmp", file);
  ImageGris img("os2.bmp");
  ExpectPattern(img, 5, 3);
  // Entries are read 3 bytes at a time, so entry 2 is 7, 8, 9 with a fourth byte of 0. Entry 3,
  // past the file's three, reads 3 from the grey ramp.
  EXPECT_EQ(img.palette[2][0], 7);
  EXPECT_EQ(img.palette[2][2], 9);
  EXPECT_EQ(img.palette[2][3], 0);
  EXPECT_EQ(img.palette[3][0], 3);
}

TEST(Bmp8, ReadBmpBitCount) {
  ScratchDir dir;
  WriteFileBytes("a.bmp", File8(2, 2));
  WriteFileBytes("b.bmp", File24(2, 2));
  EXPECT_EQ(ImageGris::ReadBmpBitCount("a.bmp"), 8);
  EXPECT_EQ(ImageGris::ReadBmpBitCount("b.bmp"), 24);
}

// The depth needs only the bytes up to biBitCount: no palette, no rows, any info header size.
TEST(Bmp8, ReadBmpBitCountReadsOnlyUpToTheDepth) {
  ScratchDir dir;
  const std::string header = HeaderBytes(Header8(5, 3));
  // Thirty bytes end just after biBitCount at offsets 28–29, so no palette or rows are needed.
  WriteFileBytes("court.bmp", header.substr(0, 30));
  EXPECT_EQ(ImageGris::ReadBmpBitCount("court.bmp"), 8);
  CraftedHeader h = Header24(5, 3);
  h.biSize = 20;
  WriteFileBytes("petit.bmp", HeaderBytes(h).substr(0, 30));
  EXPECT_EQ(ImageGris::ReadBmpBitCount("petit.bmp"), 24);
  // A huge biSize is not followed: the depth is still read at its fixed offset.
  h.biSize = 0xFFFFFFF0u;
  WriteFileBytes("immense.bmp", HeaderBytes(h));
  EXPECT_EQ(ImageGris::ReadBmpBitCount("immense.bmp"), 24);
  // An OS/2 header holds its depth at offset 24, as the readers take it.
  const std::string os2 = "BM" + Le32(0) + Le16(0) + Le16(0) + Le32(0) + Le32(12) + Le16(5) + Le16(3) + Le16(1);
  WriteFileBytes("os2.bmp", os2 + Le16(8));
  EXPECT_EQ(ImageGris::ReadBmpBitCount("os2.bmp"), 8);
}

TEST(Bmp8DeathTest, ReadBmpBitCountRefusesWhatHoldsNoDepth) {
  ScratchDir dir;
  const struct {
    const char* name;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"vide", "", korvane::kMsgNonBmp},
      {"texte", "Ceci n'est pas une image.\n", korvane::kMsgNonBmp},
      {"signature seule", "BM", korvane::kMsgTronque},
      {"profondeur coupee", HeaderBytes(Header8(5, 3)).substr(0, 29), korvane::kMsgTronque},
  };
  // The last case stops at 29 bytes, one short of the end of the two-byte depth field.
  for (const auto& c : cases) {
    WriteFileBytes("bad.bmp", c.bytes);
    EXPECT_EXIT(ImageGris::ReadBmpBitCount("bad.bmp"), testing::ExitedWithCode(1), ExactLine(c.message)) << c.name;
  }
}

struct BadFile {
  const char* name;
  std::string bytes;
  const char* message;
};

std::vector<BadFile> BadFiles() {
  std::vector<BadFile> cases;
  auto with = [](CraftedHeader h, const std::string& rest) { return HeaderBytes(h) + rest; };
  const std::string body = Palette(256) + Rows8(5, 3);
  cases.push_back({"texte", "Ceci n'est pas une image.\n", korvane::kMsgNonBmp});
  cases.push_back({"vide", "", korvane::kMsgNonBmp});
  // A single byte cannot hold the signature, so it counts as not a BMP, while the bare signature
  // "BM" counts as truncated.
  cases.push_back({"un octet", "B", korvane::kMsgNonBmp});
  cases.push_back({"24 bits", File24(5, 3), korvane::kMsgNon8Bits});
  cases.push_back({"en-tete coupe", File8(5, 3).substr(0, 30), korvane::kMsgTronque});
  cases.push_back({"signature seule", "BM", korvane::kMsgTronque});
  cases.push_back({"lignes manquantes", File8(5, 3).substr(0, 1078 + 20), korvane::kMsgTronque});
  // Cut at 600 bytes, the file ends inside the 1024-byte palette.
  cases.push_back({"palette coupee", File8(5, 3).substr(0, 600), korvane::kMsgTronque});
  CraftedHeader h = Header8(5, 3);
  h.biCompression = 1;
  cases.push_back({"rle8", with(h, body), korvane::kMsgCompresse});
  h = Header8(5, 3);
  h.biWidth = 0;
  cases.push_back({"largeur nulle", with(h, body), korvane::kMsgDimensions});
  h.biWidth = -5;
  cases.push_back({"largeur negative", with(h, body), korvane::kMsgDimensions});
  h = Header8(5, 3);
  h.biHeight = 0;
  cases.push_back({"hauteur nulle", with(h, body), korvane::kMsgDimensions});
  h.biHeight = INT_MIN;
  cases.push_back({"hauteur INT_MIN", with(h, body), korvane::kMsgDimensions});
  h = Header8(5, 3);
  h.biWidth = 100000;
  h.biHeight = 100000;
  // These sizes need far more rows than the body holds, so the refusal is truncation, as it is at
  // INT_MAX and for a top-down −INT_MAX.
  cases.push_back({"trop grande pour le fichier", with(h, body), korvane::kMsgTronque});
  h.biWidth = INT_MAX;
  h.biHeight = INT_MAX;
  cases.push_back({"tailles maximales", with(h, body), korvane::kMsgTronque});
  h.biHeight = -INT_MAX;
  cases.push_back({"tailles maximales haut en bas", with(h, body), korvane::kMsgTronque});
  h = Header8(5, 3);
  h.bfOffBits = 500;
  // Offset 500 falls inside the palette, which spans 54 to 1078; offset 20 falls inside the
  // header, and 4000000000 lies past the end.
  cases.push_back({"pixels dans la palette", with(h, body), korvane::kMsgPositionPixels});
  h.bfOffBits = 20;
  cases.push_back({"pixels dans l'en-tete", with(h, body), korvane::kMsgPositionPixels});
  h.bfOffBits = 4000000000u;
  cases.push_back({"pixels apres la fin", with(h, body), korvane::kMsgTronque});
  h = Header8(5, 3);
  h.biSize = 24;
  cases.push_back({"en-tete inconnu", with(h, body), korvane::kMsgEntete});
  h.biSize = 0xFFFFFFF0u;
  // An info header that large would end past the rows' offset, and it is expected to be refused
  // with the pixel-position message.
  cases.push_back({"en-tete immense", with(h, body), korvane::kMsgPositionPixels});
  return cases;
}

TEST(Bmp8DeathTest, BadFilesAreRefusedWithAClearMessage) {
  ScratchDir dir;
  for (const BadFile& c : BadFiles()) {
    WriteFileBytes("bad.bmp", c.bytes);
    EXPECT_EXIT(ImageGris("bad.bmp"), testing::ExitedWithCode(1), ExactLine(c.message)) << c.name;
  }
}

// A caller that asks for exceptions gets each refusal as a Failure of kind File and goes on.
TEST(Bmp8, BadFilesThrowInThrowingMode) {
  ScratchDir dir;
  for (const BadFile& c : BadFiles()) {
    WriteFileBytes("bad.bmp", c.bytes);
    const auto failure = korvane_test::FailureOf([&] { ImageGris image("bad.bmp"); });
    ASSERT_TRUE(failure.has_value()) << c.name << ": accepted";
    // what() gives the bare message and text() the same line with its newline, sent to the error
    // stream.
    EXPECT_STREQ(failure->what(), c.message) << c.name;
    EXPECT_EQ(failure->text(), std::string(c.message) + "\n") << c.name;
    EXPECT_EQ(failure->kind(), korvane::FailureKind::File) << c.name;
    EXPECT_EQ(failure->stream(), korvane::FailureStream::Err) << c.name;
  }
  // Failing to open is thrown as well, not only malformed content.
  EXPECT_TRUE(korvane_test::FailureOf([] { ImageGris("absent.bmp"); }).has_value());
}

TEST(Bmp8DeathTest, UnopenableFiles) {
  ScratchDir dir;
  const std::string re = ExactLine(korvane::kMsgOuverture);
  EXPECT_EXIT(ImageGris("absent.bmp"), testing::ExitedWithCode(1), re);
  // A directory is refused with the opening message, like a missing file.
  EXPECT_EXIT(ImageGris("."), testing::ExitedWithCode(1), re);
  EXPECT_EXIT(ImageGris::ReadBmpBitCount("absent.bmp"), testing::ExitedWithCode(1), re);
  ImageGris img(2, 2);
  EXPECT_EXIT(img.ReadBmp("."), testing::ExitedWithCode(1), re);
}

TEST(Bmp8DeathTest, WriteFailures) {
  ScratchDir dir;
  ImageGris img(3, 3);
  const std::string re = ExactLine(korvane::kMsgEcriture8);
  EXPECT_EXIT(img.WriteBmp("no/such/dir/x.bmp"), testing::ExitedWithCode(1), re);
  // Writing over a directory fails with the same writing message as a missing directory.
  EXPECT_EXIT(img.WriteBmp("."), testing::ExitedWithCode(1), re);
  // A device that accepts the open but not the bytes: the failure is not reported as success, and is reported as
  // a failure of writing that names the file.
  if (korvane_test::FileExists("/dev/full")) {
    EXPECT_EXIT(img.WriteBmp("/dev/full"), testing::ExitedWithCode(1),
                ExactLine("WriteBmp: Erreur d'ecriture du fichier \"/dev/full\" (" +
                          std::string(std::strerror(ENOSPC)) + ")..."));
  }
}

TEST(Bmp8, WriterDescribesWhatItWritesAfterAHeaderCopy) {
  ScratchDir dir;
  ImageGris big(40, 30);
  ImageGris small(3, 2);
  small.SetPixel(2, 1, 8);
  // small takes big's header fields, yet the written file must describe 3×2: two 4-byte rows, 1078
  // + 8 bytes in all, which read back with the set pixel.
  small.CopierEntete(big);
  small.WriteBmp("s.bmp");
  ImageGris back("s.bmp");
  EXPECT_EQ(back.GetLargeur(), 3);
  EXPECT_EQ(back.GetHauteur(), 2);
  EXPECT_EQ(back.GetPixel(2, 1), 8);
  EXPECT_EQ(ReadFileBytes("s.bmp").size(), 1078u + 8u);
}

}  // namespace

namespace {

// With a throwing end-of-process handler (as in fuzz builds), a failed read leaves the image as it was and
// leaks nothing.
TEST(Bmp8, FailedReadLeavesTheImageUnchanged) {
  ScratchDir dir;
  // The file is cut 10 bytes into the rows of a 6×4 image, which needs four 8-byte rows.
  WriteFileBytes("short.bmp", File8(6, 4).substr(0, 1078 + 10));
  ImageGris img(3, 2);
  img.SetPixel(2, 1, 77);
  // ended reports that the read reached the end-of-process handler; afterwards the image must
  // still be 3×2 with pixel 77.
  EXPECT_TRUE(RunUntilProcessEnd([&img] { img.ReadBmp("short.bmp"); }).ended);
  EXPECT_TRUE(RunUntilProcessEnd([] { ImageGris("short.bmp"); }).ended);
  // A negative width also reaches the end-of-process handler from the constructor.
  EXPECT_TRUE(RunUntilProcessEnd([] { ImageGris(-1, 1); }).ended);
  EXPECT_EQ(img.GetLargeur(), 3);
  EXPECT_EQ(img.GetHauteur(), 2);
  EXPECT_EQ(img.GetPixel(2, 1), 77);
}

}  // namespace
