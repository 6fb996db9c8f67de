// The BMP byte builder of the tests and fuzz harnesses: every header field can be set to any value, the info header
// can be extended (V4/V5 sizes), the palette can have any length and the pixel bytes can be cut short, so that
// the readers can be handed both ordinary files and every kind of broken one; well-formed files of given pixels;
// and the readers' test pattern (headers, palette and rows in file order).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <korvane/image/bmp_header.h>

namespace korvane_test {

// The 54 bytes of the file and info headers, field by field (little-endian on disk): the readers' own header
// fields, each free to hold any value.
using CraftedHeader = EnteteBmp;

// A file as four consecutive parts: header, extra info-header bytes, palette, pixel bytes.
struct CraftedBmp {
  CraftedHeader header;
  std::string extraInfo;  // bytes after the 40-byte info header (68 for a V4 header, 84 for V5)
  std::string palette;    // 4 bytes per entry: blue, green, red, reserved
  std::string pixels;     // the pixel rows exactly as stored in the file

  // The file's bytes, parts in order. Sizes in the header are whatever the fields say: no recomputation.
  std::string Bytes() const;
  // Writes Bytes() to `path`.
  void Write(const std::string& path) const;
};

// A well-formed 8-bit file of width x height with a 256-entry grey-ramp palette. `grey` holds the pixels row by
// row from the top (width x height values, cycled when shorter, 0 when empty); rows are stored bottom-up and
// padded with zeros to a multiple of 4. bfOffBits = 1078, bfSize and biSizeImage match the bytes.
CraftedBmp Grey8(int width, int height, const std::vector<uint8_t>& grey = {});

// A well-formed 24-bit file of width x height; `rgb` holds red x 65536 + green x 256 + blue per pixel, row by
// row from the top (cycled, 0 when empty). bfOffBits = 54.
CraftedBmp Colour24(int width, int height, const std::vector<int>& rgb = {});

// Appends `value` in little-endian order on `bytes` bytes.
void PutLittleEndian(std::string& out, uint64_t value, int bytes);
std::string Le16(uint32_t v);
std::string Le32(uint32_t v);

// The 54 bytes of the file and info headers.
std::string HeaderBytes(const CraftedHeader& header);

// ----- The readers' test pattern

// Header of an 8-bit file laid out as the system writes it (full palette, rows at 1078).
CraftedHeader Header8(int w, int h);

// Header of a 24-bit file laid out as the system writes it (rows at 54).
CraftedHeader Header24(int w, int h);

// `entries` palette entries of 4 bytes: entry i is (i, 255 - i, i / 2, 7).
std::string Palette(int entries);

// Pixel byte of the test pattern at (x, y) counted from the top.
inline unsigned char Motif(int x, int y) { return static_cast<unsigned char>(x * 16 + y * 3 + 1); }

// Rows of an 8-bit picture of the test pattern in file order (bottom row first, or top row first), padding
// bytes set to `pad`.
std::string Rows8(int w, int h, bool topDown = false, char pad = 'p');

// Rows of a 24-bit picture whose pixel (x, y) has blue Motif(x, y), green x, red y.
std::string Rows24(int w, int h, bool topDown = false);

// A complete 8-bit file of the test pattern as the system writes it.
std::string File8(int w, int h);

// A complete 24-bit file of the test pattern.
std::string File24(int w, int h);

}  // namespace korvane_test
