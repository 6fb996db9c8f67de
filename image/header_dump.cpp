// Diagnostics of ImageGris: two dumps of the BMP header fields on standard error, and a pixel-by-pixel
// comparison of two images whose verdict goes to standard output.
#include <cstdint>
#include <iostream>

#include <korvane/image/image_gris.h>

namespace {

// The labels of one dump, one per header field in file order.
struct LibellesEntete {
  const char* champ[16];
};

constexpr LibellesEntete kLibellesNomme = {{
    "bfType:\t\t\t\t",
    "bfSize:\t\t\t\t",
    "bfReserved1:\t\t\t",
    "bfReserved2:\t\t\t",
    "bfOffBits:\t\t\t\t",
    "biSize:\t\t\t",
    "biWidth:\t\t\t\t",
    "biHeight:\t\t\t",
    "biPlanes:\t\t\t",
    "biBitCount:\t\t",
    "biCompression:\t\t\t",
    "biSizeImage:\t\t\t",
    "biXPelsPerMeter:\t\t",
    "biYPelsPerMeter:\t\t",
    "biClrUsed:\t\t\t",
    "biClrImportant: \t\t",
}};

constexpr LibellesEntete kLibellesSimple = {{
    "bfType:\t\t\t",
    "bfSize:\t\t\t",
    "bfReserved1:\t\t",
    "bfReserved2:\t\t",
    "bfOffBits:\t\t",
    "biSize:\t\t\t",
    "biWidth:\t\t",
    "biHeight:\t\t",
    "biPlanes:\t\t",
    "biBitCount:\t\t",
    "biCompression:\t\t",
    "biSizeImage:\t\t",
    "biXPelsPerMeter:\t",
    "biYPelsPerMeter:\t",
    "biClrUsed:\t\t",
    "biClrImportant: \t",
}};

// Prints the heading, then each field as an unsigned number (16-bit fields as 16-bit values, 32-bit fields as
// 32-bit values, so a negative height shows as its two's complement), one flushed line each.
void AfficherChamps(const EnteteBmp& h, const char* heading, const char* name, const LibellesEntete& labels) {
  std::cerr << heading << name << std::endl;
  const uint32_t values[16] = {
      h.bfType,
      h.bfSize,
      h.bfReserved1,
      h.bfReserved2,
      h.bfOffBits,
      h.biSize,
      static_cast<uint32_t>(h.biWidth),
      static_cast<uint32_t>(h.biHeight),
      h.biPlanes,
      h.biBitCount,
      h.biCompression,
      h.biSizeImage,
      static_cast<uint32_t>(h.biXPelsPerMeter),
      static_cast<uint32_t>(h.biYPelsPerMeter),
      h.biClrUsed,
      h.biClrImportant,
  };
  for (int i = 0; i < 16; ++i) std::cerr << labels.champ[i] << values[i] << std::endl;
}

}  // namespace

void ImageGris::AfficherEnteteNomme(const char* name) const {
  AfficherChamps(*this, "Informations bitmap de ", name != nullptr ? name : "", kLibellesNomme);
}

void ImageGris::AfficherEntete() const {
  AfficherChamps(*this, "Informations bitmap ----------->", "", kLibellesSimple);
}

void ImageGris::Comparer(const ImageGris& other) const {
  bool same = GetLargeur() == other.GetLargeur() && GetHauteur() == other.GetHauteur();
  if (same) {
    for (int x = 0; x < GetLargeur(); ++x) {
      for (int y = 0; y < GetHauteur(); ++y) {
        if (GetPixel(x, y) != other.GetPixel(x, y)) same = false;
      }
    }
  }
  std::cout << (same ? "Images identiques" : "Images differentes") << std::endl;
}
