// The sixteen BMP header fields shared by the grey-level and the colour image, with their standard names and
// widths. Their file layout (54 bytes, little-endian) is that of the BMP format's file and info headers.
#pragma once

#include <cstdint>

struct EnteteBmp {
  uint16_t bfType = 19778;  // "BM"
  uint32_t bfSize = 0;
  uint16_t bfReserved1 = 0;
  uint16_t bfReserved2 = 0;
  uint32_t bfOffBits = 0;
  uint32_t biSize = 40;
  int32_t biWidth = 0;
  int32_t biHeight = 0;
  uint16_t biPlanes = 1;
  uint16_t biBitCount = 0;
  uint32_t biCompression = 0;
  uint32_t biSizeImage = 0;
  int32_t biXPelsPerMeter = 2834;
  int32_t biYPelsPerMeter = 2834;
  uint32_t biClrUsed = 0;
  uint32_t biClrImportant = 0;
};

// One entry of a pixel list. Entry 0 of a list holds the count n in both fields, entries 1..n the listed pixels.
struct Pixel {
  int x;
  int y;
};
