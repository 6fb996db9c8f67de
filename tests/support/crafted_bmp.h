// Crafted BMP files for tests and fuzz harnesses: every header field can be set to any value, the info header
// can be extended (V4/V5 sizes), the palette can have any length and the pixel bytes can be cut short, so that
// the readers can be handed both ordinary files and every kind of broken one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvane_test {

// The 54 bytes of the file and info headers, field by field (little-endian on disk).
struct CraftedHeader {
  uint16_t bfType = 19778;  // "BM"
  uint32_t bfSize = 0;
  uint16_t bfReserved1 = 0;
  uint16_t bfReserved2 = 0;
  uint32_t bfOffBits = 0;
  uint32_t biSize = 40;
  int32_t biWidth = 0;
  int32_t biHeight = 0;
  uint16_t biPlanes = 1;
  uint16_t biBitCount = 8;
  uint32_t biCompression = 0;
  uint32_t biSizeImage = 0;
  int32_t biXPelsPerMeter = 2834;
  int32_t biYPelsPerMeter = 2834;
  uint32_t biClrUsed = 0;
  uint32_t biClrImportant = 0;
};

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

}  // namespace korvane_test
