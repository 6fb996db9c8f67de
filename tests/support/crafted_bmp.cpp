/*
 * Serializes a CraftedBmp into file bytes and builds well-formed 8-bit grey and 24-bit colour
 * files. Bytes writes every header field in on-disk order through PutLittleEndian, then appends
 * extraInfo, palette and pixels unchanged, so whatever the fields hold reaches the file. Grey8 and
 * Colour24 fill the palette and pixels, then SetSizes derives the offset and sizes from their
 * lengths.
 */
#include "support/crafted_bmp.h"

#include <fstream>

namespace korvane_test {

void PutLittleEndian(std::string& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::string CraftedBmp::Bytes() const {
  const CraftedHeader& h = header;
  std::string out;
  // Field widths follow the on-disk layout: 14 file-header bytes, then 40 info-header bytes.
  PutLittleEndian(out, h.bfType, 2);
  PutLittleEndian(out, h.bfSize, 4);
  PutLittleEndian(out, h.bfReserved1, 2);
  PutLittleEndian(out, h.bfReserved2, 2);
  PutLittleEndian(out, h.bfOffBits, 4);
  PutLittleEndian(out, h.biSize, 4);
  // The cast keeps the bit pattern, so a negative height is written as two's complement.
  PutLittleEndian(out, static_cast<uint32_t>(h.biWidth), 4);
  PutLittleEndian(out, static_cast<uint32_t>(h.biHeight), 4);
  PutLittleEndian(out, h.biPlanes, 2);
  PutLittleEndian(out, h.biBitCount, 2);
  PutLittleEndian(out, h.biCompression, 4);
  PutLittleEndian(out, h.biSizeImage, 4);
  PutLittleEndian(out, static_cast<uint32_t>(h.biXPelsPerMeter), 4);
  PutLittleEndian(out, static_cast<uint32_t>(h.biYPelsPerMeter), 4);
  PutLittleEndian(out, h.biClrUsed, 4);
  PutLittleEndian(out, h.biClrImportant, 4);
  // extraInfo directly follows the 40-byte info header, ahead of the palette.
  return out + extraInfo + palette + pixels;
}

void CraftedBmp::Write(const std::string& path) const {
  const std::string bytes = Bytes();
  // trunc replaces any existing file, so writing a shorter file leaves none of the old bytes
  // behind.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

namespace {

// Lays out width x height values (top row first, cycled) as bottom-up rows of `bytesPerPixel` bytes per pixel,
// low byte first, each row padded with zeros to a multiple of 4.
template <typename T>
std::string BottomUpRows(int width, int height, const std::vector<T>& values, int bytesPerPixel) {
  // Width 3 at 3 bytes per pixel is 9 bytes, rounded up to 12.
  const size_t rowBytes = (static_cast<size_t>(width) * bytesPerPixel + 3) / 4 * 4;
  std::string rows;
  rows.reserve(rowBytes * static_cast<size_t>(height));
  for (int y = height - 1; y >= 0; --y) {
    const size_t start = rows.size();
    for (int x = 0; x < width; ++x) {
      const size_t index = static_cast<size_t>(y) * width + x;
      // An empty vector gives zero pixels, and a short one is reused from its start.
      const uint64_t v = values.empty() ? 0 : static_cast<uint64_t>(values[index % values.size()]);
      PutLittleEndian(rows, v, bytesPerPixel);
    }
    rows.resize(start + rowBytes, '\0');
  }
  return rows;
}

void SetSizes(CraftedBmp& file, int width, int height, int bitCount) {
  CraftedHeader& h = file.header;
  h.biWidth = width;
  h.biHeight = height;
  h.biBitCount = static_cast<uint16_t>(bitCount);
  // Only the header and palette are counted; extraInfo bytes are not included in the offset.
  h.bfOffBits = static_cast<uint32_t>(54 + file.palette.size());
  h.biSizeImage = static_cast<uint32_t>(file.pixels.size());
  h.bfSize = static_cast<uint32_t>(h.bfOffBits + file.pixels.size());
}

}  // namespace

CraftedBmp Grey8(int width, int height, const std::vector<uint8_t>& grey) {
  CraftedBmp file;
  for (int level = 0; level < 256; ++level) {
    const char c = static_cast<char>(level);
    file.palette += std::string{c, c, c, '\0'};
  }
  // The palette is filled first because SetSizes reads its length.
  file.pixels = BottomUpRows(width, height, grey, 1);
  SetSizes(file, width, height, 8);
  return file;
}

CraftedBmp Colour24(int width, int height, const std::vector<int>& rgb) {
  CraftedBmp file;
  file.pixels = BottomUpRows(width, height, rgb, 3);
  SetSizes(file, width, height, 24);
  return file;
}

}  // namespace korvane_test
