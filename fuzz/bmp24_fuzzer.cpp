// Fuzz target: the validating 24-bit reader (ImageCouleur(path)) on arbitrary bytes. An accepted image must be
// fully usable: every pixel is read, and it is written back and read again with the same size and pixels.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include <korvane/image/image_couleur.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  korvane_fuzz::Setup();
  const std::string path = korvane_fuzz::WriteInput("input24.bmp", data, size);
  korvane_fuzz::RunGuarded([&] {
    ImageCouleur image(path.c_str());
    korvane_fuzz::CheckColourRoundTrip(image);
  });
  return 0;
}
