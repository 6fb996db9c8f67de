/*
 * Turns BMP header fields and pixel values into the exact bytes of a file for the tests.
 * PutLittleEndian is the single byte writer: Le16 and Le32 wrap it, HeaderBytes chains the sixteen
 * fields into 54 bytes, and CraftedBmp::Bytes appends the extra info bytes, palette and pixels to
 * those. Grey8 and Colour24 fill the palette and pixels first and only then call SetSizes, which
 * reads their lengths to derive the offset and sizes. The pattern functions build the same kind of
 * file from Header8 or Header24, Palette, and Rows8 or Rows24, joined in file order.
 */
#include "support/bmp_builder.h"

#include <fstream>

namespace korvane_test {

void PutLittleEndian(std::string& out, uint64_t value, int bytes) {
  // Byte i holds bits 8i to 8i+7, so 0x0102 on 2 bytes appends 02 then 01; any bits above 8 x
  // bytes are dropped.
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::string Le16(uint32_t v) {
  std::string out;
  PutLittleEndian(out, v & 0xFFFF, 2);
  return out;
}

std::string Le32(uint32_t v) {
  std::string out;
  PutLittleEndian(out, v, 4);
  return out;
}

std::string HeaderBytes(const CraftedHeader& h) {
  // Signed fields are cast to uint32_t, so a negative height such as -3 is written as its
  // two's-complement bytes FD FF FF FF. The 14 file-header bytes plus the 40 info-header bytes
  // make 54.
  return Le16(h.bfType) + Le32(h.bfSize) + Le16(h.bfReserved1) + Le16(h.bfReserved2) + Le32(h.bfOffBits) +
         Le32(h.biSize) + Le32(static_cast<uint32_t>(h.biWidth)) + Le32(static_cast<uint32_t>(h.biHeight)) +
         Le16(h.biPlanes) + Le16(h.biBitCount) + Le32(h.biCompression) + Le32(h.biSizeImage) +
         Le32(static_cast<uint32_t>(h.biXPelsPerMeter)) + Le32(static_cast<uint32_t>(h.biYPelsPerMeter)) +
         Le32(h.biClrUsed) + Le32(h.biClrImportant);
}

std::string CraftedBmp::Bytes() const { return HeaderBytes(header) + extraInfo + palette + pixels; }

void CraftedBmp::Write(const std::string& path) const {
  const std::string bytes = Bytes();
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

namespace {

// Lays out width x height values (top row first, cycled) as bottom-up rows of `bytesPerPixel` bytes per pixel,
// low byte first, each row padded with zeros to a multiple of 4.
template <typename T>
std::string BottomUpRows(int width, int height, const std::vector<T>& values, int bytesPerPixel) {
  // Rounds the row up to a multiple of 4: width 5 at 3 bytes per pixel gives 15, padded to 16, and
  // width 3 at 1 byte gives 4.
  const size_t rowBytes = (static_cast<size_t>(width) * bytesPerPixel + 3) / 4 * 4;
  std::string rows;
  rows.reserve(rowBytes * static_cast<size_t>(height));
  // Walks from the bottom row up, so the first row written is the last picture row, while index
  // still counts from the top.
  for (int y = height - 1; y >= 0; --y) {
    const size_t start = rows.size();
    for (int x = 0; x < width; ++x) {
      const size_t index = static_cast<size_t>(y) * width + x;
      // The modulo cycles a short vector: with two values, the pixels alternate between them.
      const uint64_t v = values.empty() ? 0 : static_cast<uint64_t>(values[index % values.size()]);
      PutLittleEndian(rows, v, bytesPerPixel);
    }
    // Zero-fills from the row's start up to rowBytes, which adds only the padding and leaves the
    // pixel bytes as written.
    rows.resize(start + rowBytes, '\0');
  }
  return rows;
}

void SetSizes(CraftedBmp& file, int width, int height, int bitCount) {
  CraftedHeader& h = file.header;
  h.biWidth = width;
  h.biHeight = height;
  h.biBitCount = static_cast<uint16_t>(bitCount);
  // Counts only the palette after the 54 header bytes, so Grey8 gets 54 + 256 x 4 = 1078 and
  // Colour24 gets 54. Because palette and pixels are read here, they must be filled before the
  // call.
  h.bfOffBits = static_cast<uint32_t>(54 + file.palette.size());
  h.biSizeImage = static_cast<uint32_t>(file.pixels.size());
  h.bfSize = static_cast<uint32_t>(h.bfOffBits + file.pixels.size());
}

}  // namespace

CraftedBmp Grey8(int width, int height, const std::vector<uint8_t>& grey) {
  CraftedBmp file;
  for (int level = 0; level < 256; ++level) {
    const char c = static_cast<char>(level);
    // Entry i has blue, green and red all equal to i, so a pixel byte's value is its grey level.
    file.palette += std::string{c, c, c, '\0'};
  }
  file.pixels = BottomUpRows(width, height, grey, 1);
  SetSizes(file, width, height, 8);
  return file;
}

CraftedBmp Colour24(int width, int height, const std::vector<int>& rgb) {
  CraftedBmp file;
  // Writing the three low bytes low first puts blue, green, red in file order: 0xFF0000 becomes 00
  // 00 FF, pure red.
  file.pixels = BottomUpRows(width, height, rgb, 3);
  SetSizes(file, width, height, 24);
  return file;
}

namespace {

// Header of a test-pattern file of `bits` per pixel, rows of `rowBytes` at `offBits`.
CraftedHeader PatternHeader(int w, int h, int bits, uint32_t offBits, uint32_t rowBytes) {
  CraftedHeader e;
  e.bfOffBits = offBits;
  e.biWidth = w;
  e.biHeight = h;
  e.biBitCount = static_cast<uint16_t>(bits);
  // Uses the absolute height, so a top-down header (negative h) has the same image size as the
  // bottom-up one.
  e.biSizeImage = rowBytes * static_cast<uint32_t>(h < 0 ? -h : h);
  e.bfSize = offBits + e.biSizeImage;
  return e;
}

}  // namespace

// 1078 is 54 header bytes plus 256 palette entries of 4 bytes; a width of 5 pads to 8 bytes per
// row.
CraftedHeader Header8(int w, int h) { return PatternHeader(w, h, 8, 1078, static_cast<uint32_t>((w + 3) / 4 * 4)); }

// The padding of 3w up to a multiple of 4 equals w mod 4: width 5 gives 15 + 1 = 16, width 4 gives
// 12 + 0.
CraftedHeader Header24(int w, int h) { return PatternHeader(w, h, 24, 54, static_cast<uint32_t>(3 * w + w % 4)); }

std::string Palette(int entries) {
  std::string p;
  for (int i = 0; i < entries; ++i) {
    p += static_cast<char>(i);
    p += static_cast<char>(255 - i);
    p += static_cast<char>(i / 2);
    p += static_cast<char>(7);
  }
  return p;
}

std::string Rows8(int w, int h, bool topDown, char pad) {
  const int row = (w + 3) / 4 * 4;
  std::string data;
  for (int i = 0; i < h; ++i) {
    // In bottom-up order the first stored row is y = h - 1, the bottom of the pattern.
    const int y = topDown ? i : h - 1 - i;
    // Runs over the padded row width, writing pattern bytes for x < w and `pad` for the rest.
    for (int x = 0; x < row; ++x) data += x < w ? static_cast<char>(Motif(x, y)) : pad;
  }
  return data;
}

std::string Rows24(int w, int h, bool topDown) {
  std::string data;
  for (int i = 0; i < h; ++i) {
    const int y = topDown ? i : h - 1 - i;
    for (int x = 0; x < w; ++x) {
      data += static_cast<char>(Motif(x, y));
      data += static_cast<char>(x);
      data += static_cast<char>(y);
    }
    // Appends w mod 4 bytes of 'q', the same padding that Header24 counts in each row.
    data += std::string(static_cast<size_t>(w % 4), 'q');
  }
  return data;
}

// Palette(256) supplies the 1024 bytes that Header8's offset of 1078 expects before the rows.
std::string File8(int w, int h) { return HeaderBytes(Header8(w, h)) + Palette(256) + Rows8(w, h); }

std::string File24(int w, int h) { return HeaderBytes(Header24(w, h)) + Rows24(w, h); }

}  // namespace korvane_test
