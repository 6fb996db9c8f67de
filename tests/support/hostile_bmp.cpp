/*
 * Builds the catalogue of hostile BMP files from one 6 x 5 grey image. Base serialises that image
 * as an 8-bit file through Grey8. Each variant builder takes a fresh copy of it, changes header
 * fields, the palette or the pixel bytes, and serialises it again with Bytes(), so no variant
 * affects another. HostileFiles collects them and pairs each file with what it must read as: the
 * base bytes, the two-level file, or empty when the file must be refused.
 */
#include "support/hostile_bmp.h"

#include <climits>
#include <cstdint>

#include "support/bmp_builder.h"

namespace korvane_test {
namespace {

constexpr int kW = kHostileWidth;
constexpr int kH = kHostileHeight;

CraftedBmp Base() { return Grey8(kW, kH, HostileBasePixels()); }

// Only biBitCount changes; the pixel bytes and palette stay those of the 8-bit image, so the
// header disagrees with the data.
std::string WithDepth(int bits) {
  CraftedBmp file = Base();
  file.header.biBitCount = static_cast<uint16_t>(bits);
  return file.Bytes();
}

std::string WithSize(int32_t width, int32_t height) {
  CraftedBmp file = Base();
  file.header.biWidth = width;
  file.header.biHeight = height;
  return file.Bytes();
}

std::string WithOffBits(uint32_t offBits) {
  CraftedBmp file = Base();
  file.header.bfOffBits = offBits;
  return file.Bytes();
}

// The base image with its info header extended to `infoSize` bytes (V4: 108, V5: 124); the palette follows the
// longer header and bfOffBits points past it.
std::string WithInfoSize(uint32_t infoSize) {
  CraftedBmp file = Base();
  file.header.biSize = infoSize;
  // extraInfo holds the bytes beyond the basic 40-byte header, 68 for V4 and 84 for V5, all zero
  // except the colour space.
  file.extraInfo.assign(infoSize - 40, '\0');
  file.extraInfo.replace(16, 4, "BGRs");  // V4 colour space field (after the four masks): sRGB
  file.header.bfOffBits = static_cast<uint32_t>(14 + infoSize + file.palette.size());
  file.header.bfSize = static_cast<uint32_t>(file.header.bfOffBits + file.pixels.size());
  return file.Bytes();
}

// RLE8: each row as runs of equal pixels, an end-of-line after each row, end-of-bitmap at the end.
std::string Rle8() {
  const std::vector<uint8_t> grey = HostileBasePixels();
  CraftedBmp file = Base();
  std::string rle;
  // Rows go bottom row first, the usual order for a positive height, each run a count byte then a
  // level byte. A run never exceeds kW = 6 and is never 0, which would start an escape. Example:
  // top row 0,0,0,1,1,1 gives (3,0) (3,1); row 1, 0,3,0,1,1,1, gives (1,0) (1,3) (1,0) (3,1).
  for (int y = kH - 1; y >= 0; --y) {
    for (int x = 0; x < kW;) {
      int run = 1;
      while (x + run < kW && grey[y * kW + x + run] == grey[y * kW + x]) ++run;
      rle += static_cast<char>(run);
      rle += static_cast<char>(grey[y * kW + x]);
      x += run;
    }
    rle += std::string("\0\0", 2);
  }
  rle += std::string("\0\1", 2);
  file.pixels = rle;
  file.header.biCompression = 1;
  file.header.biSizeImage = static_cast<uint32_t>(rle.size());
  // bfOffBits is left as in the base file, 54 header bytes plus a 256 x 4-byte palette, hence
  // 1078.
  file.header.bfSize = static_cast<uint32_t>(1078 + rle.size());
  return file.Bytes();
}

// RLE4 (4 bits per pixel, 16-entry palette): every pixel as a run of one.
std::string Rle4() {
  const std::vector<uint8_t> grey = HostileBasePixels();
  CraftedBmp file = Base();
  file.palette.resize(16 * 4);
  std::string rle;
  for (int y = kH - 1; y >= 0; --y) {
    for (int x = 0; x < kW; ++x) {
      rle += '\1';
      // The level goes in the high nibble, the run's first pixel; the low nibble is unused for a
      // run of one, and levels 0..3 pass & 0x0F unchanged.
      rle += static_cast<char>((grey[y * kW + x] & 0x0F) << 4);
    }
    rle += std::string("\0\0", 2);
  }
  rle += std::string("\0\1", 2);
  file.pixels = rle;
  file.header.biBitCount = 4;
  file.header.biCompression = 2;
  file.header.biClrUsed = 16;
  file.header.bfOffBits = 54 + 64;
  file.header.biSizeImage = static_cast<uint32_t>(rle.size());
  file.header.bfSize = static_cast<uint32_t>(file.header.bfOffBits + rle.size());
  return file.Bytes();
}

// 16-bit bitfields (5-6-5) with its three masks behind the info header.
std::string Bitfields16() {
  // Starts empty rather than from Base: the palette slot carries the three 4-byte masks instead of
  // colours, so pixels begin at 54 + 12.
  CraftedBmp file;
  std::string masks;
  PutLittleEndian(masks, 0xF800, 4);
  PutLittleEndian(masks, 0x07E0, 4);
  PutLittleEndian(masks, 0x001F, 4);
  file.palette = masks;
  const std::vector<uint8_t> grey = HostileBasePixels();
  for (int y = kH - 1; y >= 0; --y) {
    // 0x0841 puts the level into red and blue and twice the level into green's wider field: level
    // 3 gives 0x18C3, red 3, green 6, blue 3. A row is 6 x 2 = 12 bytes, already a multiple of 4,
    // so no padding is needed.
    for (int x = 0; x < kW; ++x) PutLittleEndian(file.pixels, grey[y * kW + x] * 0x0841u, 2);
  }
  file.header.biWidth = kW;
  file.header.biHeight = kH;
  file.header.biBitCount = 16;
  file.header.biCompression = 3;
  file.header.bfOffBits = 54 + 12;
  file.header.biSizeImage = static_cast<uint32_t>(file.pixels.size());
  file.header.bfSize = static_cast<uint32_t>(66 + file.pixels.size());
  return file.Bytes();
}

// An 8-bit file that claims bitfields compression (a combination no writer produces).
std::string Bitfields8() {
  CraftedBmp file = Base();
  file.header.biCompression = 3;
  return file.Bytes();
}

// Rows stored top-down: negative biHeight, first file row = top of the picture.
std::string TopDown() {
  const std::vector<uint8_t> grey = HostileBasePixels();
  CraftedBmp file = Base();
  std::vector<uint8_t> flipped;
  // Grey8 receives the rows reversed, so its pixel bytes come out in the opposite row order; with
  // biHeight negated, a correct reader sees the base image, as its sameAs entry expects.
  for (int y = kH - 1; y >= 0; --y) flipped.insert(flipped.end(), grey.begin() + y * kW, grey.begin() + (y + 1) * kW);
  file.pixels = Grey8(kW, kH, flipped).pixels;
  file.header.biHeight = -kH;
  return file.Bytes();
}

// A two-colour image with a 2-entry palette (pixel rows at 54 + 8).
std::vector<uint8_t> TwoLevels() {
  std::vector<uint8_t> grey = HostileBasePixels();
  // Keeps the lowest bit: blocks 0 and 2 become 0, blocks 1 and 3 become 1, and the stray 3 at (1,
  // 1) becomes 1.
  for (uint8_t& level : grey) level &= 1;
  return grey;
}

std::string Palette2() {
  CraftedBmp file = Grey8(kW, kH, TwoLevels());
  file.palette = std::string("\0\0\0\0\xff\xff\xff\0", 8);
  file.header.biClrUsed = 2;
  file.header.bfOffBits = 54 + 8;
  file.header.bfSize = static_cast<uint32_t>(62 + file.pixels.size());
  return file.Bytes();
}

// field points at any uint32_t header member, so one builder sets biSize or biClrUsed to an
// arbitrary value.
std::string WithField(uint32_t CraftedHeader::*field, uint32_t value) {
  CraftedBmp file = Base();
  file.header.*field = value;
  return file.Bytes();
}

std::string Truncated(size_t keep) { return Base().Bytes().substr(0, keep); }

}  // namespace

std::vector<uint8_t> HostileBasePixels() {
  // Four blocks of levels 0..3 (left/right, top/bottom) with two stray pixels.
  std::vector<uint8_t> grey(kW * kH);
  for (int y = 0; y < kH; ++y) {
    // Rows 0..2 give 0 for x 0..2 and 1 for x 3..5; rows 3..4 give 2 and 3. The strays then break
    // one block each: (1, 1) becomes 3 and (5, 4) becomes 0.
    for (int x = 0; x < kW; ++x) grey[y * kW + x] = static_cast<uint8_t>((x >= 3 ? 1 : 0) + (y >= 3 ? 2 : 0));
  }
  grey[1 * kW + 1] = 3;
  grey[4 * kW + 5] = 0;
  return grey;
}

std::vector<HostileFile> HostileFiles() {
  const std::string base = Base().Bytes();
  const size_t rowBytes = 8;  // 6 pixels padded to 8
  // truncated_rows ends 11 bytes early, losing the last stored 8-byte row and 3 bytes of the one
  // before. sameAs is base for the top-down file, the V4 and V5 headers and the huge biClrUsed.
  std::vector<HostileFile> files = {
      {"empty", "", ""},
      {"one_byte", "B", ""},
      {"text", "Ceci n'est pas une image.\nJuste du texte.\n", ""},
      {"header_only", Truncated(54), ""},
      {"header_and_palette", Truncated(1078), ""},
      {"truncated_rows", Truncated(base.size() - rowBytes - 3), ""},
      {"width_0", WithSize(0, kH), ""},
      {"height_0", WithSize(kW, 0), ""},
      {"width_negative", WithSize(-kW, kH), ""},
      {"height_negative_top_down", TopDown(), base},
      {"width_int_max", WithSize(INT_MAX, kH), ""},
      {"height_int_max", WithSize(kW, INT_MAX), ""},
      {"width_int_min", WithSize(INT_MIN, kH), ""},
      {"height_int_min", WithSize(kW, INT_MIN), ""},
      {"width_and_height_65536", WithSize(65536, 65536), ""},
      {"bits_1", WithDepth(1), ""},
      {"bits_4", WithDepth(4), ""},
      {"bits_16", WithDepth(16), ""},
      {"bits_24", WithDepth(24), ""},
      {"bits_32", WithDepth(32), ""},
      {"rle8", Rle8(), ""},
      {"rle4", Rle4(), ""},
      {"bitfields_16", Bitfields16(), ""},
      {"bitfields_8", Bitfields8(), ""},
      {"v4_header", WithInfoSize(108), base},
      {"v5_header", WithInfoSize(124), base},
      {"palette_2", Palette2(), Grey8(kW, kH, TwoLevels()).Bytes()},
      {"offbits_past_end", WithOffBits(static_cast<uint32_t>(base.size() + 100)), ""},
      {"offbits_into_header", WithOffBits(30), ""},
      {"offbits_max", WithOffBits(0xFFFFFFFFu), ""},
      {"info_header_size_max", WithField(&CraftedHeader::biSize, 0xFFFFFFFFu), ""},
      {"palette_count_max", WithField(&CraftedHeader::biClrUsed, 0xFFFFFFFFu), base},
  };
  return files;
}

}  // namespace korvane_test
