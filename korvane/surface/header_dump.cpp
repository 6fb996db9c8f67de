// Diagnostics of the images: dumps of the BMP header fields on standard error, and the verdict of a pixel-by-pixel
// comparison of two images on standard output.
#include <cstdint>
#include <cstdio>
#include <iostream>

#include <korvane/image/image_couleur.h>
#include <korvane/image/image_gris.h>
#include <korvane/image/pixel_comparison.h>

namespace {

// The labels of one dump, one per header field in file order.
struct LibellesEntete {
  // Sixteen labels, one per header field, indexed like the values array in AfficherChamps.
  const char* champ[16];
};

// Labels for the dump headed by a file name; their tab counts differ from kLibellesSimple, so the
// two dumps line up their numbers differently.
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

// The same sixteen fields with fewer tabs, for the dump without a file name.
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
  // The order here must match the labels field for field; e.g. a biHeight of -1 prints as
  // 4294967295.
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
  // Each std::endl flushes std::cerr, one line at a time.
  for (int i = 0; i < 16; ++i) std::cerr << labels.champ[i] << values[i] << std::endl;
}

}  // namespace

void ImageGris::AfficherEnteteNomme(const char* name) const {
  // A null name prints the heading with nothing after it.
  AfficherChamps(*this, "Informations bitmap de ", name != nullptr ? name : "", kLibellesNomme);
}

void ImageGris::AfficherEntete() const {
  AfficherChamps(*this, "Informations bitmap ----------->", "", kLibellesSimple);
}

void ImageGris::Comparer(const ImageGris& other) const {
  // Prints exactly one of the two verdicts and a line end on std::cout; the comparison itself is
  // SamePixels.
  std::cout << (korvane::SamePixels(*this, other) ? "Images identiques" : "Images differentes") << std::endl;
}

// Unlike the grey dumps, the colour dump converts each field to int and prints it signed with %d,
// between blank-line banners, and flushes stderr once at the end.
void ImageCouleur::AfficherEntete() const {
  std::fprintf(stderr, "\n\nAffichage des informations bitmap ----->\n\n");
  std::fprintf(stderr, "bfType:\t\t %d\n", static_cast<int>(bfType));
  std::fprintf(stderr, "bfSize:\t\t %d\n", static_cast<int>(bfSize));
  std::fprintf(stderr, "bfReserved1:\t %d\n", static_cast<int>(bfReserved1));
  std::fprintf(stderr, "bfReserved2:\t %d\n", static_cast<int>(bfReserved2));
  std::fprintf(stderr, "bfOffBits:\t %d\n", static_cast<int>(bfOffBits));
  std::fprintf(stderr, "biSize:\t\t %d\n", static_cast<int>(biSize));
  std::fprintf(stderr, "biWidth:\t %d\n", static_cast<int>(biWidth));
  std::fprintf(stderr, "biHeight:\t %d\n", static_cast<int>(biHeight));
  std::fprintf(stderr, "biPlanes:\t %d\n", static_cast<int>(biPlanes));
  std::fprintf(stderr, "biBitCount:\t %d\n", static_cast<int>(biBitCount));
  std::fprintf(stderr, "biCompression:\t %d\n", static_cast<int>(biCompression));
  std::fprintf(stderr, "biSizeImage:\t %d\n", static_cast<int>(biSizeImage));
  std::fprintf(stderr, "biXPelsPerMeter: %d\n", static_cast<int>(biXPelsPerMeter));
  std::fprintf(stderr, "biYPelsPerMeter: %d\n", static_cast<int>(biYPelsPerMeter));
  std::fprintf(stderr, "biClrUsed:\t %d\n", static_cast<int>(biClrUsed));
  std::fprintf(stderr, "biClrImportant\t %d\n", static_cast<int>(biClrImportant));
  std::fprintf(stderr, "\n\n<----- End\n\n");
  std::fflush(stderr);
}
