// Fuzz target: the 8-bit reader (ImageGris(path)) on arbitrary bytes. An accepted image must be fully usable:
// every pixel is read, and it is written back and read again with the same size.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz_support.h"
#include <korvane/image/image_gris.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  korvane_fuzz::Setup();
  const std::string path = korvane_fuzz::WriteInput("input8.bmp", data, size);
  korvane_fuzz::RunGuarded([&] {
    ImageGris image(path.c_str());
    unsigned sum = 0;
    for (int x = 0; x < image.GetLargeur(); ++x) {
      for (int y = 0; y < image.GetHauteur(); ++y) sum += static_cast<unsigned>(image.GetPixel(x, y));
    }
    image.WriteBmp("copy8.bmp");
    ImageGris copy("copy8.bmp");
    if (copy.GetLargeur() != image.GetLargeur() || copy.GetHauteur() != image.GetHauteur()) {
      std::fprintf(stderr, "8-bit image not read back with its size\n");
      std::abort();
    }
    for (int x = 0; x < copy.GetLargeur(); ++x) {
      for (int y = 0; y < copy.GetHauteur(); ++y) sum -= static_cast<unsigned>(copy.GetPixel(x, y));
    }
    if (sum != 0) {
      std::fprintf(stderr, "8-bit image not read back with its pixels\n");
      std::abort();
    }
  });
  return 0;
}
