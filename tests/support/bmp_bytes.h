// Building BMP files byte by byte for the reader tests: little-endian fields, headers, whole small files, on top
// of the field writer of support/crafted_bmp.h.
#pragma once

#include <cstdint>
#include <string>

#include "support/crafted_bmp.h"
#include "support/exit_guard.h"
#include <korvane/image/bmp_header.h>

namespace bmp_bytes {

inline std::string Le16(uint32_t v) {
  std::string out;
  korvane_test::PutLittleEndian(out, v & 0xFFFF, 2);
  return out;
}

inline std::string Le32(uint32_t v) {
  std::string out;
  korvane_test::PutLittleEndian(out, v, 4);
  return out;
}

// The 54 bytes of the file and info headers.
inline std::string HeaderBytes(const EnteteBmp& h) {
  return Le16(h.bfType) + Le32(h.bfSize) + Le16(h.bfReserved1) + Le16(h.bfReserved2) + Le32(h.bfOffBits) +
         Le32(h.biSize) + Le32(static_cast<uint32_t>(h.biWidth)) + Le32(static_cast<uint32_t>(h.biHeight)) +
         Le16(h.biPlanes) + Le16(h.biBitCount) + Le32(h.biCompression) + Le32(h.biSizeImage) +
         Le32(static_cast<uint32_t>(h.biXPelsPerMeter)) + Le32(static_cast<uint32_t>(h.biYPelsPerMeter)) +
         Le32(h.biClrUsed) + Le32(h.biClrImportant);
}

// Header of an 8-bit file laid out as the system writes it (full palette, rows at 1078).
inline EnteteBmp Header8(int w, int h) {
  EnteteBmp e;
  const uint32_t row = static_cast<uint32_t>((w + 3) / 4 * 4);
  e.bfOffBits = 1078;
  e.biWidth = w;
  e.biHeight = h;
  e.biBitCount = 8;
  e.biSizeImage = row * static_cast<uint32_t>(h < 0 ? -h : h);
  e.bfSize = 1078 + e.biSizeImage;
  return e;
}

// Header of a 24-bit file laid out as the system writes it (rows at 54).
inline EnteteBmp Header24(int w, int h) {
  EnteteBmp e;
  const uint32_t row = static_cast<uint32_t>(3 * w + w % 4);
  e.bfOffBits = 54;
  e.biWidth = w;
  e.biHeight = h;
  e.biBitCount = 24;
  e.biSizeImage = row * static_cast<uint32_t>(h < 0 ? -h : h);
  e.bfSize = 54 + e.biSizeImage;
  return e;
}

// `entries` palette entries of 4 bytes: entry i is (i, 255 - i, i / 2, 7).
inline std::string Palette(int entries) {
  std::string p;
  for (int i = 0; i < entries; ++i) {
    p += static_cast<char>(i);
    p += static_cast<char>(255 - i);
    p += static_cast<char>(i / 2);
    p += static_cast<char>(7);
  }
  return p;
}

// Pixel byte of the test pattern at (x, y) counted from the top.
inline unsigned char Motif(int x, int y) { return static_cast<unsigned char>(x * 16 + y * 3 + 1); }

// Rows of an 8-bit picture of the test pattern in file order (bottom row first, or top row first), padding
// bytes set to `pad`.
inline std::string Rows8(int w, int h, bool topDown = false, char pad = 'p') {
  const int row = (w + 3) / 4 * 4;
  std::string data;
  for (int i = 0; i < h; ++i) {
    const int y = topDown ? i : h - 1 - i;
    for (int x = 0; x < row; ++x) data += x < w ? static_cast<char>(Motif(x, y)) : pad;
  }
  return data;
}

// Rows of a 24-bit picture whose pixel (x, y) has blue Motif(x, y), green x, red y.
inline std::string Rows24(int w, int h, bool topDown = false) {
  std::string data;
  for (int i = 0; i < h; ++i) {
    const int y = topDown ? i : h - 1 - i;
    for (int x = 0; x < w; ++x) {
      data += static_cast<char>(Motif(x, y));
      data += static_cast<char>(x);
      data += static_cast<char>(y);
    }
    data += std::string(static_cast<size_t>(w % 4), 'q');
  }
  return data;
}

// A complete 8-bit file of the test pattern as the system writes it.
inline std::string File8(int w, int h) { return HeaderBytes(Header8(w, h)) + Palette(256) + Rows8(w, h); }

// A complete 24-bit file of the test pattern.
inline std::string File24(int w, int h) { return HeaderBytes(Header24(w, h)) + Rows24(w, h); }

// Regex matching exactly `message` and a newline (what the image layer's fatal paths print on standard error).
inline std::string Exact(const char* message) { return "^" + korvane_test::EscapeRegex(message) + "\n$"; }

}  // namespace bmp_bytes
